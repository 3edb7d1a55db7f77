"""What the Python benchmarks share: a private Xvfb that reports its display number when ready,
and reading the server's length-prefixed replies."""
import os
import struct
import subprocess


def start_xvfb(screen="1280x800x24"):
    """Starts Xvfb on a free display; returns the process and the display string ":N"."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
                             "-screen", "0", screen], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return xvfb, ":" + number.decode().strip()


def read_exactly(stream, n):
    data = b""
    while len(data) < n:
        chunk = stream.read(n - len(data))
        if not chunk:
            raise RuntimeError("server closed its output")
        data += chunk
    return data


def read_reply(stream):
    """The payload of the next reply frame (empty for an error reply)."""
    length = struct.unpack(">I", read_exactly(stream, 4))[0]
    return read_exactly(stream, length)


def stop(*processes):
    """Ends the processes this benchmark started, by their process ids."""
    for process in processes:
        if process and process.poll() is None:
            process.kill()
            process.wait()
