"""The helper's one-shot modes: each runs the binary once with its options and reads its output."""

from __future__ import annotations

import json
import subprocess
from typing import Any, Callable, Dict, List, Mapping, Optional, Sequence, TypeVar

from .binary_path import PathArg, locate_binary
from .commands import INT64, UINT32, format_integer
from .errors import HelperExited, HelperNotFound, HelperReplyError, HelperTimeout, ProtocolError
from .records import CapabilityReport, DisplayInfo, WindowInfo, decode_capability_report
from .stderr_lines import line_text

DEFAULT_TIMEOUT = 10.0
T = TypeVar("T")


def run_helper(
    args: Sequence[str],
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
    accepted_exits: Sequence[int] = (0,),
) -> bytes:
    """The helper's standard output; a failure it explains raises HelperReplyError with its line."""
    binary = locate_binary(binary_path, env)
    what = " ".join(args) or "single shot"
    try:
        child = subprocess.Popen(
            [str(binary), *args],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=None if env is None else dict(env),
        )
    except OSError as error:
        raise HelperNotFound(f"cannot run {binary}: {error}") from error
    try:
        stdout, stderr = child.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        raise HelperTimeout(f"{what}: no answer within {timeout} s") from None
    lines = [line for line in stderr.decode("utf-8", errors="replace").split("\n") if line]
    if child.returncode in accepted_exits:
        return stdout
    if child.returncode < 0 or not lines:
        signal = -child.returncode if child.returncode < 0 else None
        exit_code = child.returncode if child.returncode >= 0 else None
        raise HelperExited(f"{what}: the helper ended", exit_code, signal, lines[-10:])
    # A failure the helper explains itself: its last line says why.
    reason = line_text(lines[-1])
    raise HelperReplyError(f"{what}: {reason}", reason)


def parse_json(option: str, output: bytes) -> Any:
    """The helper's one line of JSON."""
    try:
        return json.loads(output)
    except ValueError:
        raise ProtocolError(f"{option}: output is not JSON") from None


def _records(option: str, output: bytes, build: Callable[[Dict[str, Any]], T]) -> List[T]:
    items = parse_json(option, output)
    if not isinstance(items, list):
        raise ProtocolError(f"{option}: output is not a JSON array")
    try:
        return [build(item) for item in items]
    except (TypeError, KeyError, ValueError, AttributeError):
        raise ProtocolError(f"{option}: unexpected entry in {output[:200]!r}") from None


def _number(value: object) -> int:
    # Coordinates come as JSON numbers, "40.0" included.
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(value)
    return int(value)


def _text(value: object) -> str:
    if not isinstance(value, str):
        raise TypeError(value)
    return value


def _window(item: Dict[str, Any]) -> WindowInfo:
    rect = {key: _number(item[key]) for key in ("x", "y", "w", "h")}
    return WindowInfo(name=_text(item["name"]), title=_text(item["title"]), **rect)


def _display(item: Dict[str, Any]) -> DisplayInfo:
    rect = {key: _number(item[key]) for key in ("x", "y", "w", "h")}
    if not isinstance(item["primary"], bool):
        raise TypeError(item["primary"])
    return DisplayInfo(
        id=_number(item["id"]),
        name=_text(item["name"]),
        primary=item["primary"],
        scale=float(item.get("scale", 1.0)),
        ui_scale=float(item.get("uiScale", item.get("scale", 1.0))),
        pw=_number(item["pw"]) if "pw" in item else None,
        ph=_number(item["ph"]) if "ph" in item else None,
        screen=_number(item.get("screen", 0)),
        **rect,
    )


def list_windows(
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> List[WindowInfo]:
    """The on-screen windows of other applications, front to back, in root pixels."""
    return _records("--windowlist", run_helper(["--windowlist"], binary_path, env, timeout), _window)


def list_displays(
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> List[DisplayInfo]:
    """The displays; raises HelperReplyError when no display can be reached."""
    output = run_helper(["--displaylist"], binary_path, env, timeout)
    return _records("--displaylist", output, _display)


def check_accessibility(
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> bool:
    """Whether the helper may inject input ("trusted")."""
    answer = run_helper(["--check-accessibility"], binary_path, env, timeout).strip()
    if answer in (b"trusted", b"not-trusted"):
        return answer == b"trusted"
    raise ProtocolError(f"--check-accessibility: unexpected answer {answer!r}")


def version(
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> str:
    """The helper's version, e.g. "0.1.0"."""
    line = run_helper(["--version"], binary_path, env, timeout).decode("utf-8", "replace").strip()
    name, _, number = line.partition(" ")
    if name != "zentu-capture" or not number or " " in number:
        raise ProtocolError(f"--version: unexpected answer {line!r}")
    return number


def screenshot(
    display: Optional[int] = None,
    width: Optional[int] = None,
    height: Optional[int] = None,
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> bytes:
    """A PNG of a display (the main one by default), at its own size or stretched to the size given."""
    args: List[str] = []
    if display is not None:
        args += ["--display-id", format_integer("display", display, UINT32)]
    if width is not None:
        args += ["--width", format_integer("width", width, INT64)]
    if height is not None:
        args += ["--height", format_integer("height", height, INT64)]
    png = run_helper(args, binary_path, env, timeout)
    if not png.startswith(b"\x89PNG\r\n\x1a\n"):
        raise ProtocolError(f"single shot: {len(png)} bytes of output that are no PNG")
    return png


def capabilities(
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> CapabilityReport:
    """What this desktop lets the helper do; shows no dialog and injects nothing."""
    return decode_capability_report(run_helper(["--capabilities"], binary_path, env, timeout))


def install_kde_authorisation(
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> str:
    """Writes the per-user entry that lets KDE Plasma's KWin give the helper (by its real path)
    its screenshot, window and input interfaces without a dialog; the helper's line saying what
    it wrote. Raises HelperReplyError with its reason for a path others could change."""
    output = run_helper(["--install-kde-authorisation"], binary_path, env, timeout)
    return output.decode("utf-8", "replace").strip()


def remove_kde_authorisation(
    binary_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    timeout: float = DEFAULT_TIMEOUT,
) -> str:
    """Removes that entry; the helper's line saying what it removed (or that there was none)."""
    output = run_helper(["--remove-kde-authorisation"], binary_path, env, timeout)
    return output.decode("utf-8", "replace").strip()
