#!/usr/bin/env python3
"""streamframe latency: from writing the command to reading the last byte of its reply, for a
1280x800 stream of realistic content, as JPEG and as PNG, and for a PNG asked for again. Medians and 90th percentiles over N
requests per format and frame. Starts (and stops, by process id) its own Xvfb, the frame viewer
and the server.

    bench/stream/streamframe_latency.py [requests]    (after scripts/build.sh)
    ZENTU_STREAM_SIZE=1920x1080   another stream size (at most the 1920x1080 screen)
    ZENTU_BINARY=/path/to/zentu-capture   another build (an older one, to compare)
    ZENTU_FRAMES_DIR=/path/to/frames      frames other than ../shared/frames
    ZENTU_FRAMES="text colour"            which frames
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
from xvfb_session import read_reply, start_xvfb, stop  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.environ.get("ZENTU_BINARY", os.path.join(ROOT, "build/app/zentu-capture"))
SHOW = os.path.join(ROOT, "build/bench/singleshot/show_frame")
FRAMES = os.environ.get("ZENTU_FRAMES_DIR", os.path.join(os.path.dirname(ROOT), "shared/frames"))
WIDTH, HEIGHT = os.environ.get("ZENTU_STREAM_SIZE", "1280x800").split("x")


def request(server, line):
    started = time.perf_counter()
    server.stdin.write(line)
    server.stdin.flush()
    payload = read_reply(server.stdout)
    return (time.perf_counter() - started) * 1000, len(payload)


def main():
    requests = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    print("| frame | format | median ms | p90 ms | reply KiB |")
    print("|---|---|---|---|---|")
    for kind in os.environ.get("ZENTU_FRAMES", "text code colour").split():
        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display)
        viewer = server = None
        try:
            viewer = subprocess.Popen([SHOW, os.path.join(FRAMES, f"{kind}_1920x1080.png")],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
            assert viewer.stdout.readline().startswith(b"ready")
            displays = subprocess.run([BIN, "--displaylist"], env=env, capture_output=True, check=True)
            display_id = displays.stdout.split(b'"id":')[1].split(b",")[0].decode()
            server = subprocess.Popen([BIN, "--server"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, env=env)
            request(server, f"streamstart {display_id} 0 0 {WIDTH} {HEIGHT} {WIDTH} {HEIGHT}\n".encode())
            request(server, b"streamframe\n")  # waits for the first frame
            # The server keeps the bytes of its last encode, so requests alternate formats to
            # time real encodes; a PNG asked for again right after shows the kept answer.
            kinds = (("JPEG", b"streamframe jpeg\n"), ("PNG", b"streamframe\n"),
                     ("PNG again", b"streamframe\n"))
            times = {word: [] for word, _ in kinds}
            sizes = {}
            for _ in range(requests):
                for word, line in kinds:
                    elapsed, sizes[word] = request(server, line)
                    times[word].append(elapsed)
            for word, _ in kinds:
                samples = sorted(times[word])
                p90 = samples[int(len(samples) * 0.9) - 1]
                print(f"| {kind} | {word} | {statistics.median(samples):.1f} | {p90:.1f} | {sizes[word] // 1024} |", flush=True)
            server.stdin.close()
            server.wait(timeout=10)
        finally:
            stop(server, viewer, xvfb)


if __name__ == "__main__":
    main()
