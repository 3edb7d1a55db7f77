"""Processes the tests start and stop themselves, always by their own handle, never by name: a
private Xvfb and the project's test window."""

from __future__ import annotations

import os
import select
import subprocess
import time
from pathlib import Path
from typing import Dict, List, Optional

REPO_ROOT = Path(__file__).resolve().parents[4]


def built_binary(variable: str, relative: str) -> Path:
    """A binary of the build: from `variable`, else the build folder of the repository."""
    path = Path(os.environ.get(variable) or REPO_ROOT / relative)
    if not path.is_file():
        raise FileNotFoundError(f"{path} is missing: build it first (scripts/build.sh) or set {variable}")
    return path


def helper_binary() -> Path:
    """The helper under test."""
    return built_binary("ZENTU_CAPTURE_PATH", "build/app/zentu-capture")


def test_window_binary() -> Path:
    """The project's test X client."""
    return built_binary("ZENTU_TESTWIN_PATH", "build/tests/xclient/zentu-testwin")


def stop_child(child: subprocess.Popen, grace: float = 3.0) -> None:
    """Terminates a child of this test by its handle, kills it when it lingers."""
    if child.poll() is None:
        child.terminate()
        try:
            child.wait(grace)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


class Xvfb:
    """A private X server; `display` is its name, e.g. ":5"."""

    def __init__(self, screen: str = "1024x768x24") -> None:
        read_end, write_end = os.pipe()
        # -displayfd lets the server pick a free display number and write it back.
        self._child = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-br", "-noreset"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        try:
            self.display = ":" + _read_line(read_end, 10.0)
        except Exception:
            stop_child(self._child)
            raise
        finally:
            os.close(read_end)

    @property
    def env(self) -> Dict[str, str]:
        """This environment with only the X display (no Wayland session to be found)."""
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "ZENTU_CAPTURE_PATH")}
        env["DISPLAY"] = self.display
        return env

    def stop(self) -> None:
        """Ends the server."""
        stop_child(self._child)


def _read_line(fd: int, timeout: float) -> str:
    deadline = time.monotonic() + timeout
    text = b""
    while b"\n" not in text:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise TimeoutError("Xvfb reported no display")
        chunk = os.read(fd, 64)
        if not chunk:
            raise RuntimeError("Xvfb ended before it reported its display")
        text += chunk
    return text.decode().strip()


class TestWindow:
    """One window of known content from the project's test client."""

    __test__ = False  # Not a test class, despite its name.

    def __init__(self, xvfb: Xvfb, args: List[str]) -> None:
        self._child = subprocess.Popen(
            [str(test_window_binary()), *args],
            env=xvfb.env,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
            bufsize=1,
        )
        ready = self.next_line()
        if not ready.startswith("ready "):
            self.close()
            raise RuntimeError(f"zentu-testwin said {ready!r}")

    def next_line(self, timeout: float = 5.0) -> str:
        """The next line the window writes."""
        assert self._child.stdout is not None
        if not select.select([self._child.stdout], [], [], timeout)[0]:
            raise TimeoutError(f"zentu-testwin wrote no line within {timeout} s")
        return self._child.stdout.readline().rstrip("\n")

    def set_color(self, rgb_hex: str) -> None:
        """Repaints the window in one colour; returns once it is on screen."""
        assert self._child.stdin is not None
        self._child.stdin.write(f"color {rgb_hex}\n")
        self._child.stdin.flush()
        answer = self.next_line()
        if answer != "done":
            raise RuntimeError(f"zentu-testwin said {answer!r}")

    def close(self) -> None:
        """Asks it to quit, then ends it by its handle."""
        try:
            assert self._child.stdin is not None
            self._child.stdin.write("quit\n")
            self._child.stdin.close()
        except OSError:
            pass  # Already gone.
        stop_child(self._child)
        if self._child.stdout is not None:
            self._child.stdout.close()
