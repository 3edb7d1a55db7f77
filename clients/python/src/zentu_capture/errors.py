"""The exceptions the client raises; each kind of failure is its own class."""

from __future__ import annotations

from typing import Optional, Sequence


class ZentuError(Exception):
    """A failure of the helper or of talking to it."""


class HelperNotFound(ZentuError):
    """The helper is missing or cannot be executed."""


class HelperReplyError(ZentuError):
    """The helper answered with an error; `reason` is its own line for it."""

    def __init__(self, message: str, reason: str) -> None:
        super().__init__(message)
        self.reason = reason


class HelperTimeout(ZentuError, TimeoutError):
    """No reply within the time allowed."""


class HelperExited(ZentuError):
    """The helper ended before it replied, or the session is closed."""

    def __init__(
        self,
        message: str,
        exit_code: Optional[int] = None,
        signal: Optional[int] = None,
        stderr_tail: Sequence[str] = (),
    ) -> None:
        how = ""
        if signal is not None:
            how = f" (signal {signal})"
        elif exit_code is not None:
            how = f" (exit code {exit_code})"
        tail = f"; last lines: {' | '.join(stderr_tail)}" if stderr_tail else ""
        super().__init__(f"{message}{how}{tail}")
        self.exit_code = exit_code
        self.signal = signal
        self.stderr_tail = list(stderr_tail)


class ProtocolError(ZentuError):
    """A reply that cannot be right: a length beyond any image, a short record, garbage."""
