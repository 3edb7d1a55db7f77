"""Collects the lines the helper writes to standard error on a thread of their own, keeps the last
few for error reports, and picks the line that explains an error reply."""

from __future__ import annotations

import re
import threading
import time
from collections import deque
from typing import IO, Callable, Deque, List, Optional

LINE_PREFIX = "zentu-capture: "
# A longer line is cut: a runaway writer must not grow memory without bound.
MAX_LINE_BYTES = 64 * 1024
KEPT_LINES = 50

# Lines a running stream writes on its own, between any two replies. The one place they are known.
_STREAM_NOTICES = (
    (re.compile(r"^excluding \d+ zentu app\(s\) from stream$"), "excluding"),
    (re.compile(r"^stream started \("), "started"),
    (re.compile(r"^streamstart failed: "), "start-failed"),
    (re.compile(r"^streamstart: display not found$"), "start-failed"),
    (re.compile(r"^stream error: "), "error"),
)


def line_text(line: str) -> str:
    """The helper's text of a line, without its "zentu-capture: " prefix."""
    return line[len(LINE_PREFIX) :] if line.startswith(LINE_PREFIX) else line


def stream_notice_of(text: str) -> Optional[str]:
    """Which stream notice a line's text is ("started", "start-failed", ...), or None."""
    for pattern, kind in _STREAM_NOTICES:
        if pattern.search(text):
            return kind
    return None


def pick_error_reason(texts: List[str]) -> Optional[str]:
    """The helper writes an error's reason last before the reply: the last line that is no
    stream notice, else the last line."""
    for text in reversed(texts):
        if stream_notice_of(text) is None:
            return text
    return texts[-1] if texts else None


class StderrLines:
    """Reads a pipe to its end on a daemon thread; each whole line gets the next index from 0."""

    def __init__(self, pipe: IO[bytes], on_line: Optional[Callable[[str], None]] = None) -> None:
        self._pipe = pipe
        self._on_line = on_line
        self._recent: Deque[str] = deque(maxlen=KEPT_LINES)
        self._received = 0
        self._ended = False
        self._changed = threading.Condition()
        self._thread = threading.Thread(target=self._read, name="zentu-capture stderr", daemon=True)
        self._thread.start()

    def mark(self) -> int:
        """The index the next line will get: "what the helper says from now on"."""
        with self._changed:
            return self._received

    def since(self, mark: int) -> List[str]:
        """The texts (prefix removed) of the lines with index `mark` or later still kept."""
        with self._changed:
            first_kept = self._received - len(self._recent)
            return [line_text(line) for line in list(self._recent)[max(0, mark - first_kept) :]]

    def tail(self, count: int = 10) -> List[str]:
        """The last `count` lines as written, oldest first."""
        with self._changed:
            return list(self._recent)[-count:]

    def wait_for(self, mark: int, found: Callable[[List[str]], object], timeout: float) -> object:
        """Waits until `found` returns something true for the texts since `mark`, the pipe ends,
        or `timeout` seconds pass; returns what `found` returned last."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                result = found(self.since(mark))
                left = deadline - time.monotonic()
                if result or self._ended or left <= 0:
                    return result
                self._changed.wait(left)

    @property
    def ended(self) -> bool:
        """Whether the pipe has ended: the helper is gone."""
        with self._changed:
            return self._ended

    def join(self, timeout: float) -> None:
        """Waits for the reading thread to see the end of the pipe."""
        self._thread.join(timeout)

    def _read(self) -> None:
        partial = b""
        while True:
            chunk = self._pipe.read1(65536) if hasattr(self._pipe, "read1") else self._pipe.read(65536)
            if not chunk:
                break
            partial += chunk
            *lines, partial = partial.split(b"\n")
            for line in lines:
                self._add(line)
            if len(partial) > MAX_LINE_BYTES:
                self._add(partial[:MAX_LINE_BYTES])
                partial = b""
        if partial:
            self._add(partial)
        with self._changed:
            self._ended = True
            self._changed.notify_all()

    def _add(self, raw: bytes) -> None:
        line = raw.decode("utf-8", errors="replace").rstrip("\r")
        with self._changed:
            self._recent.append(line)
            self._received += 1
            self._changed.notify_all()
        if self._on_line is not None:
            self._on_line(line_text(line))
