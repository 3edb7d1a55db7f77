"""A scrolling capture the host drives: started by `Helper.start_scroll_capture()`, it runs in the
helper while the host asks for its progress and a preview of its newest rows, and ends it with
`stop()` or waits for its end with `wait()`."""

from __future__ import annotations

import json
import threading
import time
from dataclasses import dataclass
from typing import Callable, Dict, Optional

from .errors import ProtocolError
from .records import SCROLL_CAPTURE_ENDS, ScrollCaptureResult, decode_scroll_capture, png_text_chunk

PROGRESS_KEYWORD = b"zentu-scroll-progress"
STATES = ("running", "ended", "failed", "none")
# Without a turn limit a long page or a slow application may take minutes.
DEFAULT_WAIT_TIMEOUT = 600.0
# A stop ends the capture before its next turn: at most one turn's settle waits.
DEFAULT_STOP_TIMEOUT = 30.0
DEFAULT_POLL_INTERVAL = 0.25


@dataclass(frozen=True)
class ScrollCaptureStatus:
    """Where a scrolling capture the host drives has got to."""

    #: "running", "ended", "failed", or "none" once its result was taken (or before any start).
    state: str
    #: Wheel turns taken so far.
    steps: int
    #: Rows stitched so far (the frozen footer is added at the end).
    rows: int
    #: The most rows the image may hold: the capture ends with "heightLimit" there.
    max_rows: int
    #: Whether the last turn's seam was verified, and how many rows it moved.
    verified: bool
    last_shift: int
    #: Bytes of the PNG written so far.
    encoded_bytes: int
    #: Once ended: how.
    stopped_because: Optional[str] = None
    #: Once failed: why.
    error: Optional[str] = None


@dataclass(frozen=True)
class ScrollCapturePreview:
    """The PNG of the newest stitched rows, and the status it was taken with."""

    png: bytes
    status: ScrollCaptureStatus


def _count(record: Dict[str, object], key: str) -> int:
    value = record.get(key, 0)
    return value if isinstance(value, int) and not isinstance(value, bool) else 0


def decode_scroll_capture_status(text: bytes) -> ScrollCaptureStatus:
    """A status reply's line of JSON."""
    try:
        record = json.loads(text)
    except ValueError:
        raise ProtocolError(f"scrollcapturestatus reply: not JSON: {text[:200]!r}") from None
    if not isinstance(record, dict) or record.get("state") not in STATES:
        raise ProtocolError(f"scrollcapturestatus reply: no state: {text[:200]!r}")
    stopped = record.get("stoppedBecause")
    if stopped is not None and stopped not in SCROLL_CAPTURE_ENDS:
        raise ProtocolError(f"scrollcapturestatus reply: unknown end: {stopped!r}")
    error = record.get("error")
    return ScrollCaptureStatus(
        state=record["state"],
        steps=_count(record, "steps"),
        rows=_count(record, "rows"),
        max_rows=_count(record, "maxRows"),
        verified=record.get("verified") is True,
        last_shift=_count(record, "lastShift"),
        encoded_bytes=_count(record, "encodedBytes"),
        stopped_because=stopped,
        error=error if isinstance(error, str) else None,
    )


def decode_scroll_capture_preview(png: bytes) -> ScrollCapturePreview:
    """A preview reply: the PNG, with its status in the progress text chunk."""
    text = png_text_chunk(png, PROGRESS_KEYWORD)
    if text is None:
        raise ProtocolError("scrollcapturestatus reply: the preview carries no status")
    return ScrollCapturePreview(png=bytes(png), status=decode_scroll_capture_status(text.encode("latin-1")))


#: What the session needs of its helper: a command line sent, its reply's payload.
Send = Callable[[str, Optional[float]], bytes]


class ScrollCaptureSession:
    """A scrolling capture running in the helper. Every call goes through the helper's session,
    one reply at a time; stop() and wait() give the PNG and end the capture."""

    def __init__(self, send: Send) -> None:
        self._send = send

    def status(self, timeout: Optional[float] = None) -> ScrollCaptureStatus:
        """The progress so far."""
        return decode_scroll_capture_status(self._send("scrollcapturestatus", timeout))

    def preview(self, timeout: Optional[float] = None) -> ScrollCapturePreview:
        """A PNG of the newest stitched rows (at most 240) with the status; HelperReplyError
        before the first stitched turn."""
        return decode_scroll_capture_preview(self._send("scrollcapturestatus preview", timeout))

    def stop(self, timeout: float = DEFAULT_STOP_TIMEOUT) -> ScrollCaptureResult:
        """Ends the capture before its next turn: the PNG of what it verified ("stoppedByHost",
        or how it ended when it had ended by itself already)."""
        return decode_scroll_capture(self._send("scrollcapturestop", timeout))

    def wait(self, timeout: float = DEFAULT_WAIT_TIMEOUT) -> ScrollCaptureResult:
        """Waits for the capture to end by itself: its PNG."""
        return decode_scroll_capture(self._send("scrollcapturewait", timeout))

    def follow(
        self,
        on_progress: Optional[Callable[[ScrollCaptureStatus], None]] = None,
        stop_when: Optional[threading.Event] = None,
        poll_interval: float = DEFAULT_POLL_INTERVAL,
    ) -> ScrollCaptureResult:
        """Polls the status until the capture ends by itself, telling each new status to
        `on_progress`; when `stop_when` is set (from any thread) it stops the capture instead.
        The result either way."""
        told = None
        while True:
            if stop_when is not None and stop_when.is_set():
                return self.stop()
            status = self.status()
            key = (status.steps, status.rows, status.state)
            if key != told:
                told = key
                if on_progress is not None:
                    on_progress(status)
            if status.state != "running":
                return self.wait()
            if stop_when is not None:
                stop_when.wait(poll_interval)
            else:
                time.sleep(poll_interval)
