"""One running `zentu-capture --server`: its pipes, its reply frames, its standard error lines,
and an end that waits, then terminates, then kills."""

from __future__ import annotations

import subprocess
import time
from pathlib import Path
from typing import Callable, Mapping, Optional

from .errors import HelperExited, HelperNotFound
from .frame_reader import FrameReader
from .stderr_lines import StderrLines

TERMINATE_GRACE = 1.0


class HelperProcess:
    """A helper in server mode; owned by one session, which serialises every use of it."""

    def __init__(
        self,
        binary: Path,
        env: Optional[Mapping[str, str]],
        on_line: Optional[Callable[[str], None]],
    ) -> None:
        try:
            self._child = subprocess.Popen(
                [str(binary), "--server"],
                stdin=subprocess.PIPE,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                env=None if env is None else dict(env),
                bufsize=0,
            )
        except OSError as error:
            raise HelperNotFound(f"cannot run {binary}: {error}") from error
        assert self._child.stdin and self._child.stdout and self._child.stderr
        self._stdin = self._child.stdin
        self.replies = FrameReader(self._child.stdout.fileno())
        self.stderr = StderrLines(self._child.stderr, on_line)

    @property
    def pid(self) -> int:
        """The helper's process id."""
        return self._child.pid

    def write_line(self, line: str) -> None:
        """Writes one command line; raises BrokenPipeError when the helper is gone."""
        self._stdin.write(line.encode("utf-8") + b"\n")

    def exited(self, message: str, wait: float = 1.0) -> HelperExited:
        """The error for a helper that ended: waits briefly for its status and last lines."""
        try:
            self._child.wait(wait)
        except subprocess.TimeoutExpired:
            self._child.kill()
            self._child.wait()
        self.stderr.join(wait)
        code = self._child.returncode
        signal = -code if code is not None and code < 0 else None
        exit_code = code if code is not None and code >= 0 else None
        return HelperExited(message, exit_code, signal, self.stderr.tail())

    def kill(self) -> None:
        """Ends it at once and collects it."""
        if self._child.poll() is None:
            self._child.kill()
        self._child.wait()
        self._release()

    def close(self, timeout: float) -> Optional[int]:
        """Ends its input and waits `timeout` s for it to exit, then terminates, then kills."""
        try:
            self._stdin.close()
        except OSError:
            pass  # A helper that is gone has nothing left to read.
        deadline = time.monotonic() + timeout
        for stop in (None, self._child.terminate, self._child.kill):
            if stop is not None and self._child.poll() is None:
                stop()
            try:
                self._child.wait(max(0.0, deadline - time.monotonic()))
                break
            except subprocess.TimeoutExpired:
                deadline = time.monotonic() + TERMINATE_GRACE
        self._release()
        return self._child.returncode

    def _release(self) -> None:
        self.stderr.join(TERMINATE_GRACE)
        self.replies.close()
        for pipe in (self._stdin, self._child.stdout, self._child.stderr):
            try:
                if pipe is not None:
                    pipe.close()
            except OSError:
                pass  # Already closed by the end of the helper.
