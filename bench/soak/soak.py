#!/usr/bin/env python3
"""Soak of the live stream: streams a window whose colour changes 60 times a second, asks for a
scrollframe every 100 ms, and samples the server's resident memory, open descriptors and
shared-memory mappings once a minute. Everything it starts (Xvfb, the test window, the server)
it stops by process id.

    bench/soak/soak.py [minutes]      (after scripts/build.sh; default 30 minutes)
"""
import os
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
from xvfb_session import read_reply, start_xvfb, stop  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.join(ROOT, "build/app/zentu-capture")
TESTWIN = os.path.join(ROOT, "build/tests/xclient/zentu-testwin")


def sample(pid):
    rss_kib = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss_kib = int(line.split()[1])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    with open(f"/proc/{pid}/maps") as maps:
        shm = sum(1 for line in maps if "memfd:" in line or "SYSV" in line)
    return rss_kib, fds, shm


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 30.0
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    window = server = None
    try:
        window = subprocess.Popen([TESTWIN, "--geometry", "800x600+100+100", "--color", "204080",
                                   "--class", "Soak", "--title", "soak"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        assert window.stdout.readline().startswith(b"ready")
        server = subprocess.Popen([BIN, "--server"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=env)
        displays = subprocess.run([BIN, "--displaylist"], env=env, capture_output=True, check=True)
        display_id = displays.stdout.split(b'"id":')[1].split(b",")[0].decode()
        server.stdin.write(f"streamstart {display_id} 100 100 800 600 800 600\n".encode())
        server.stdin.flush()
        assert read_reply(server.stdout) == b"\x01"

        start = time.monotonic()
        next_paint = start
        next_frame = start
        next_sample = start
        colour = 0
        frames = failures = 0
        print("| minute | scrollframes | failed | RSS MiB | descriptors | shm mappings |")
        print("|---|---|---|---|---|---|")
        while time.monotonic() - start < minutes * 60:
            now = time.monotonic()
            if now >= next_paint:
                colour = (colour + 0x010203) & 0xFFFFFF
                window.stdin.write(f"color {colour:06x}\n".encode())
                window.stdin.flush()
                next_paint += 1 / 60
            # Drains the window's "done" lines so its pipe never fills.
            while select.select([window.stdout], [], [], 0)[0]:
                window.stdout.readline()
            if now >= next_frame:
                server.stdin.write(b"scrollframe jpeg\n")
                server.stdin.flush()
                reply = read_reply(server.stdout)
                frames += 1
                failures += len(reply) == 0
                next_frame += 0.1
            if now >= next_sample:
                rss, fds, shm = sample(server.pid)
                print(f"| {(now - start) / 60:.0f} | {frames} | {failures} | {rss / 1024:.1f} | {fds} | {shm} |",
                      flush=True)
                next_sample += 60
            time.sleep(max(0.0, min(next_paint, next_frame) - time.monotonic()))
        rss, fds, shm = sample(server.pid)
        print(f"| end | {frames} | {failures} | {rss / 1024:.1f} | {fds} | {shm} |")
        server.stdin.close()
        server.wait(timeout=10)
        print(f"server exit status {server.returncode}")
    finally:
        stop(server, window, xvfb)


if __name__ == "__main__":
    main()
