"""A session with the helper in server mode: one command on the wire at a time, replies matched to
their commands, error replies carrying the helper's reason, restarts after a crash.

Thread safety: every call takes the session's lock for its whole exchange (a stream start until
the stream reports), so calls from several threads run one after another and each gets its own
reply. A call that times out leaves its reply owed: the next call reads and drops it first, so a
late reply never answers another command."""

from __future__ import annotations

import threading
from pathlib import Path
import time
from collections import deque
from typing import Callable, Deque, List, Mapping, Optional

from . import commands
from .binary_path import PathArg, locate_binary
from .errors import HelperExited, HelperReplyError, HelperTimeout, ProtocolError
from .frame_reader import EndOfReplies
from .helper_process import HelperProcess
from .scroll_capture_session import ScrollCaptureSession
from .records import (
    CapabilityReport,
    ScrollCaptureResult,
    ScrollFrame,
    decode_capability_report,
    decode_scroll_capture,
    decode_scroll_frame,
)
from .stderr_lines import pick_error_reason, stream_notice_of

DEFAULT_TIMEOUT = 10.0
DEFAULT_HARD_TIMEOUT = 30.0
DEFAULT_SCROLL_CAPTURE_TIMEOUT = 120.0
DEFAULT_CLOSE_TIMEOUT = 3.0
# The helper writes an error's reason before the reply, but the pipes are read apart.
REASON_WAIT = 0.2
OK_REPLY = b"\x01"


class RestartBudget:
    """At most `count` restarts within any `window` seconds."""

    def __init__(self, count: int, window: float) -> None:
        self._count = count
        self._window = window
        self._taken: Deque[float] = deque()

    def take(self, now: Optional[float] = None) -> bool:
        """Uses one restart when the budget has one left."""
        now = time.monotonic() if now is None else now
        while self._taken and now - self._taken[0] >= self._window:
            self._taken.popleft()
        if len(self._taken) >= self._count:
            return False
        self._taken.append(now)
        return True

    def describe(self) -> str:
        """The budget in words, for the error that says it is spent."""
        return f"no restart left ({self._count} within {self._window:g} s)"


class Helper:
    """`zentu-capture --server`; use `Helper.start()`, best as a context manager."""

    def __init__(
        self,
        binary: Path,
        env: Optional[Mapping[str, str]],
        timeout: float,
        hard_timeout: float,
        close_timeout: float,
        restarts: RestartBudget,
        on_notice: Optional[Callable[[str], None]],
    ) -> None:
        self._binary = binary
        self._env = env
        self._timeout = timeout
        self._hard_timeout = hard_timeout
        self._close_timeout = close_timeout
        self._restarts = restarts
        self._on_notice = on_notice
        self._lock = threading.RLock()
        self._owed_replies = 0
        self._stream = "none"  # "none", "running" or "lost"
        self._stream_lost: Optional[HelperExited] = None
        self._failed: Optional[HelperExited] = None
        self._closed = False
        self._process: Optional[HelperProcess] = HelperProcess(binary, env, on_notice)

    @classmethod
    def start(
        cls,
        binary_path: Optional[PathArg] = None,
        env: Optional[Mapping[str, str]] = None,
        timeout: float = DEFAULT_TIMEOUT,
        hard_timeout: float = DEFAULT_HARD_TIMEOUT,
        close_timeout: float = DEFAULT_CLOSE_TIMEOUT,
        max_restarts: int = 3,
        restart_window: float = 60.0,
        on_notice: Optional[Callable[[str], None]] = None,
    ) -> "Helper":
        """Starts the helper; raises HelperNotFound when it cannot run. `on_notice` gets every
        line of its standard error (without the "zentu-capture: " prefix), on a thread of its own."""
        for name, value in (("timeout", timeout), ("hard_timeout", hard_timeout), ("close_timeout", close_timeout)):
            if not value > 0:
                raise ValueError(f"{name} must be positive, got {value!r}")
        binary = locate_binary(binary_path, env)
        budget = RestartBudget(max_restarts, restart_window)
        return cls(binary, env, timeout, hard_timeout, close_timeout, budget, on_notice)

    def __enter__(self) -> "Helper":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    @property
    def pid(self) -> Optional[int]:
        """The process id of the helper now running, None between a crash and its restart."""
        process = self._process
        return None if process is None else process.pid

    def screenshot(
        self,
        display_id: Optional[int] = None,
        width: Optional[int] = None,
        height: Optional[int] = None,
        timeout: Optional[float] = None,
    ) -> bytes:
        """A PNG of a display (the main one by default), at its own size or the one given. A
        running stream is stopped first (by the helper)."""
        return self._capture(commands.screenshot_command(display_id, width, height), timeout)

    def scroll(self, x: float, y: float, amount: Optional[int] = None, timeout: Optional[float] = None) -> None:
        """Turns the wheel at root point (x, y); 120 a click, negative towards later content."""
        self._expect_ok(self._exchange(commands.scroll_command(x, y, amount), timeout), "scroll")

    def stream_start(
        self,
        display_id: int,
        x: float,
        y: float,
        w: float,
        h: float,
        width: int,
        height: int,
        timeout: Optional[float] = None,
    ) -> None:
        """Streams the rectangle (display pixels) at width x height; returns once frames flow,
        raises HelperReplyError with the helper's line when the start failed."""
        line = commands.stream_start_command(display_id, x, y, w, h, width, height)
        allowed = self._timeout_of(timeout)
        with self._lock:
            started = time.monotonic()
            mark, payload = self._exchange_marked(line, allowed)
            self._expect_ok(payload, "streamstart")
            self._stream = "running"
            self._wait_stream_outcome(mark, max(0.0, allowed - (time.monotonic() - started)))

    def stream_frame(self, format: str = "png", timeout: Optional[float] = None) -> bytes:
        """The newest stream frame as PNG or ("jpeg") JPEG."""
        return self._exchange(commands.stream_frame_command(format), timeout, needs_stream=True)

    def set_scroll_reference(self, timeout: Optional[float] = None) -> None:
        """Makes the newest frame the reference that the next scroll_frame measures against."""
        payload = self._exchange(commands.SET_SCROLL_REFERENCE_COMMAND, timeout, needs_stream=True)
        self._expect_ok(payload, commands.SET_SCROLL_REFERENCE_COMMAND)

    def scroll_frame(self, format: str = "png", timeout: Optional[float] = None) -> ScrollFrame:
        """The newest frame measured against the reference frame; it becomes the next reference."""
        payload = self._exchange(commands.scroll_frame_command(format), timeout, needs_stream=True)
        return decode_scroll_frame(payload)

    def stream_stop(self, timeout: Optional[float] = None) -> None:
        """Stops the stream (also when none runs)."""
        with self._lock:
            self._expect_ok(self._exchange(commands.STREAM_STOP_COMMAND, timeout), "streamstop")
            self._stream, self._stream_lost = "none", None

    def scroll_capture(
        self,
        display_id: int,
        x: float,
        y: float,
        w: float,
        h: float,
        max_steps: Optional[int] = None,
        timeout: Optional[float] = None,
    ) -> ScrollCaptureResult:
        """One tall PNG of a scrolling region and how it ended (only "endOfContent" is the whole
        page). Its default timeout is two minutes, or the session's when that is longer."""
        line = commands.scroll_capture_command(display_id, x, y, w, h, max_steps)
        allowed = timeout if timeout is not None else max(self._timeout, DEFAULT_SCROLL_CAPTURE_TIMEOUT)
        return decode_scroll_capture(self._capture(line, allowed))

    def capabilities(self, timeout: Optional[float] = None) -> CapabilityReport:
        """What this desktop lets the helper do now (grants of this session included); shows
        no dialog and injects nothing."""
        return decode_capability_report(self._exchange("capabilities", timeout))

    def start_scroll_capture(
        self,
        display_id: int,
        x: float,
        y: float,
        w: float,
        h: float,
        max_steps: Optional[int] = None,
        timeout: Optional[float] = None,
        direction: str = "down",
    ) -> ScrollCaptureSession:
        """Starts a scrolling capture the host drives: it runs in the helper while this session
        takes other commands; its session tells the progress, shows a preview, stops or waits.
        Without `max_steps` the turns are not limited. A running stream is stopped first.
        `direction="right"` captures sideways with the horizontal wheel."""
        line = commands.scroll_capture_start_command(display_id, x, y, w, h, max_steps, direction)
        with self._lock:
            self._expect_ok(self._capture(line, timeout), "scrollcapturestart")
        return ScrollCaptureSession(self._exchange)

    def close(self) -> None:
        """Lets the call in progress finish, ends the helper's input, waits for it to exit, then
        terminates and kills it. Calls after it raise HelperExited."""
        with self._lock:
            self._closed = True
            process, self._process = self._process, None
            if process is not None:
                process.close(self._close_timeout)

    def _capture(self, line: str, timeout: Optional[float]) -> bytes:
        with self._lock:
            try:
                payload = self._exchange(line, timeout)
            except HelperReplyError:
                self._stream_stopped_by_capture()
                raise
            self._stream_stopped_by_capture()
            return payload

    def _stream_stopped_by_capture(self) -> None:
        if self._stream == "running":
            self._stream = "none"

    def _timeout_of(self, timeout: Optional[float]) -> float:
        if timeout is None:
            return self._timeout
        if not timeout > 0:
            raise ValueError(f"timeout must be positive, got {timeout!r}")
        return timeout

    def _exchange(self, line: str, timeout: Optional[float], needs_stream: bool = False) -> bytes:
        with self._lock:
            if needs_stream and self._stream == "lost" and self._stream_lost is not None:
                raise self._stream_lost
            return self._exchange_marked(line, self._timeout_of(timeout))[1]

    def _exchange_marked(self, line: str, timeout: float) -> "tuple[int, bytes]":
        """Writes a line and reads its reply; returns the stderr mark taken as it was written."""
        process = self._ready_process()
        mark = process.stderr.mark()
        try:
            process.write_line(line)
            payload = process.replies.read_frame(time.monotonic() + timeout)
        except HelperTimeout:
            self._owed_replies += 1
            raise HelperTimeout(f"{line}: no reply within {timeout:g} s") from None
        except (EndOfReplies, BrokenPipeError):
            raise self._helper_ended(process, f"{line}: the helper ended before it replied") from None
        except ProtocolError:
            self._discard(process)
            raise
        if payload:
            return mark, payload
        reason = process.stderr.wait_for(mark, self._reason_found, REASON_WAIT)
        texts = process.stderr.since(mark)
        text = reason if isinstance(reason, str) else (pick_error_reason(texts) or "no reason given")
        raise HelperReplyError(f"{line}: {text}", text)

    @staticmethod
    def _reason_found(texts: List[str]) -> Optional[str]:
        reason = pick_error_reason(texts)
        return reason if reason is not None and stream_notice_of(reason) is None else None

    def _ready_process(self) -> HelperProcess:
        """The running helper with no reply owed: drops late replies, restarts a crashed one."""
        if self._closed:
            raise HelperExited("the session is closed")
        if self._failed is not None:
            raise self._failed
        process = self._process
        if process is None:
            process = self._restart()
        while self._owed_replies > 0:
            try:
                process.replies.read_frame(time.monotonic() + self._hard_timeout)
                self._owed_replies -= 1
            except (HelperTimeout, EndOfReplies, ProtocolError):
                # Overdue past the hard timeout, gone or garbled: a new helper is the only way on.
                self._discard(process)
                process = self._restart()
        return process

    def _restart(self) -> HelperProcess:
        if not self._restarts.take():
            self._failed = HelperExited(f"the helper ended; {self._restarts.describe()}")
            raise self._failed
        self._process = HelperProcess(self._binary, self._env, self._on_notice)
        return self._process

    def _discard(self, process: HelperProcess) -> None:
        process.kill()
        self._forget(process, "the helper was replaced")

    def _helper_ended(self, process: HelperProcess, message: str) -> HelperExited:
        error = process.exited(message)
        process.kill()
        self._forget(process, message)
        return error

    def _forget(self, process: HelperProcess, message: str) -> None:
        if self._process is process:
            self._process = None
        self._owed_replies = 0
        if self._stream == "running":
            self._stream = "lost"
            self._stream_lost = HelperExited(f"{message}, and its stream with it; start the stream again")

    def _wait_stream_outcome(self, mark: int, timeout: float) -> None:
        process = self._process
        assert process is not None

        def outcome(texts: List[str]) -> Optional[str]:
            for text in texts:
                if stream_notice_of(text) in ("started", "start-failed"):
                    return text
            return None

        text = process.stderr.wait_for(mark, outcome, timeout)
        if isinstance(text, str) and stream_notice_of(text) == "started":
            return
        self._stream = "none"
        if isinstance(text, str):
            raise HelperReplyError(f"streamstart: {text}", text)
        if process.stderr.ended:
            raise self._helper_ended(process, "streamstart: the helper ended before the stream reported")
        raise HelperTimeout(f"streamstart: no report of the stream within {timeout:g} s")

    @staticmethod
    def _expect_ok(payload: bytes, command: str) -> None:
        if payload != OK_REPLY:
            raise ProtocolError(f"{command}: expected an ok reply, got {len(payload)} bytes")
