#!/usr/bin/env python3
"""The portable binary beside the native build, in one run on one private Xvfb showing a realistic
frame: single shot (process start to PNG written) and streamframe latency of a running stream
(PNG and JPEG, at the display's size and scaled). The two binaries take turns, request by
request, so load on a shared machine falls on both alike. Prints a markdown table of medians of
wall time and of processor time (user + system, which a busy machine disturbs far less), and
their ratios portable / native. Starts (and stops, by process id) its own Xvfb, frame viewer and
servers.

    bench/portable/bench_portable.py [runs]    (after scripts/build.sh and scripts/portable.sh)
"""
import os
import resource
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
from xvfb_session import read_reply, start_xvfb, stop  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARIES = {
    "native": os.path.join(ROOT, "build/app/zentu-capture"),
    "portable": os.path.join(ROOT, "out/portable/zentu-capture"),
}
SHOW = os.path.join(ROOT, "build/bench/singleshot/show_frame")
FRAMES = os.environ.get("ZENTU_FRAMES_DIR", os.path.join(os.path.dirname(ROOT), "shared/frames"))
# (label, streamstart arguments after the display id, format of the requests)
STREAMS = [
    ("streamframe PNG 1280x800", "0 0 1280 800 1280 800", "png"),
    ("streamframe JPEG 1280x800", "0 0 1280 800 1280 800", "jpeg"),
    ("streamframe PNG 1920x1080 scaled to 960x540", "0 0 1920 1080 960 540", "png"),
]


def children_cpu_ms():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (usage.ru_utime + usage.ru_stime) * 1000


def process_cpu_ms(pid):
    """User and system time of a running process, from /proc."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def single_shot_ms(binary, env):
    """Wall and processor milliseconds of one whole process."""
    cpu = children_cpu_ms()
    started = time.perf_counter()
    subprocess.run([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return (time.perf_counter() - started) * 1000, children_cpu_ms() - cpu


def request_ms(server, line):
    started = time.perf_counter()
    server.stdin.write(line)
    server.stdin.flush()
    payload = read_reply(server.stdout)
    if not payload:
        raise RuntimeError(f"error reply to {line!r}")
    return (time.perf_counter() - started) * 1000


def stream_ms(env, display_id, area, fmt, runs):
    """Both binaries stream the same area; the newest frame is asked for in turns. Formats
    alternate with the other one so that every request encodes (the server keeps its last
    encode)."""
    other = "jpeg" if fmt == "png" else "png"
    servers = {}
    samples = {name: [] for name in BINARIES}
    cpu = {}
    try:
        for name, binary in BINARIES.items():
            servers[name] = subprocess.Popen([binary, "--server"], stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                             env=env)
            request_ms(servers[name], f"streamstart {display_id} {area}\n".encode())
            request_ms(servers[name], b"streamframe\n")  # waits for the first frame
        for name, server in servers.items():
            cpu[name] = process_cpu_ms(server.pid)
        for turn in range(runs):
            order = list(BINARIES) if turn % 2 == 0 else list(reversed(BINARIES))
            for name in order:
                request_ms(servers[name], f"streamframe {other}\n".encode())
                samples[name].append(request_ms(servers[name], f"streamframe {fmt}\n".encode()))
        # Processor time per pair of requests (this format and the other), from the server's own
        # account, so the clock of a busy machine does not enter.
        for name, server in servers.items():
            cpu[name] = (process_cpu_ms(server.pid) - cpu[name]) / runs
    finally:
        stop(*servers.values())
    return {name: (statistics.median(values), cpu[name]) for name, values in samples.items()}


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    for path in list(BINARIES.values()) + [SHOW]:
        if not os.access(path, os.X_OK):
            sys.exit(f"build first: {path}")
    xvfb, display = start_xvfb("1920x1080x24")
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    viewer = None
    try:
        viewer = subprocess.Popen([SHOW, os.path.join(FRAMES, "text_1920x1080.png")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        assert viewer.stdout.readline().startswith(b"ready")
        displays = subprocess.run([BINARIES["native"], "--displaylist"], env=env,
                                  capture_output=True, check=True)
        display_id = displays.stdout.split(b'"id":')[1].split(b",")[0].decode()

        rows = []
        shots = {name: [] for name in BINARIES}
        for turn in range(runs):
            order = list(BINARIES) if turn % 2 == 0 else list(reversed(BINARIES))
            for name in order:
                shots[name].append(single_shot_ms(BINARIES[name], env))
        rows.append(("single shot 1920x1080 (process start to PNG)",
                     {name: (statistics.median(w for w, _ in values),
                             statistics.median(c for _, c in values))
                      for name, values in shots.items()}))
        for label, area, fmt in STREAMS:
            rows.append((label, stream_ms(env, display_id, area, fmt, runs)))

        print(f"| measure ({runs} runs each) | native ms | portable ms | portable / native "
              "| native CPU ms | portable CPU ms | portable / native CPU |")
        print("|---|---|---|---|---|---|---|")
        for label, figures in rows:
            (wall_n, cpu_n), (wall_p, cpu_p) = figures["native"], figures["portable"]
            print(f"| {label} | {wall_n:.1f} | {wall_p:.1f} | {wall_p / wall_n:.2f} "
                  f"| {cpu_n:.1f} | {cpu_p:.1f} | {cpu_p / cpu_n:.2f} |")
    finally:
        stop(viewer, xvfb)


if __name__ == "__main__":
    main()
