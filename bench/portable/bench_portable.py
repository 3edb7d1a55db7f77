#!/usr/bin/env python3
"""The portable binary beside the native build, in one run on one private Xvfb showing a realistic
frame: single shot (process start to PNG written) and streamframe latency of a running stream
(PNG and JPEG, at the display's size and scaled). The two binaries take turns, request by
request, so load on a shared machine falls on both alike. Prints a markdown table of medians and
the ratio portable / native. Starts (and stops, by process id) its own Xvfb, frame viewer and
servers.

    bench/portable/bench_portable.py [runs]    (after scripts/build.sh and scripts/portable.sh)
"""
import os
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


def single_shot_ms(binary, env):
    started = time.perf_counter()
    subprocess.run([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return (time.perf_counter() - started) * 1000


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
    try:
        for name, binary in BINARIES.items():
            servers[name] = subprocess.Popen([binary, "--server"], stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                             env=env)
            request_ms(servers[name], f"streamstart {display_id} {area}\n".encode())
            request_ms(servers[name], b"streamframe\n")  # waits for the first frame
        for turn in range(runs):
            order = list(BINARIES) if turn % 2 == 0 else list(reversed(BINARIES))
            for name in order:
                request_ms(servers[name], f"streamframe {other}\n".encode())
                samples[name].append(request_ms(servers[name], f"streamframe {fmt}\n".encode()))
    finally:
        stop(*servers.values())
    return {name: statistics.median(values) for name, values in samples.items()}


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
                     {name: statistics.median(values) for name, values in shots.items()}))
        for label, area, fmt in STREAMS:
            rows.append((label, stream_ms(env, display_id, area, fmt, runs)))

        print(f"| measure ({runs} runs each, medians) | native ms | portable ms | portable / native |")
        print("|---|---|---|---|")
        for label, medians in rows:
            ratio = medians["portable"] / medians["native"]
            print(f"| {label} | {medians['native']:.1f} | {medians['portable']:.1f} | {ratio:.2f} |")
    finally:
        stop(viewer, xvfb)


if __name__ == "__main__":
    main()
