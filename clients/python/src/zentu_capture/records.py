"""Typed records of the helper's answers, and the decoders of its binary ones: the 8-byte record
before a scroll frame, and the capture record a scrolling capture's PNG carries in a text chunk."""

from __future__ import annotations

import json
import struct
from dataclasses import dataclass
from typing import Dict, Optional

from .errors import ProtocolError

SCROLL_RECORD_BYTES = 8
OFFSET_VALID_FLAG = 1
HEADER_DETECTED_FLAG = 2
SCROLLBAR_DETECTED_FLAG = 4

SCROLL_CAPTURE_KEYWORD = b"zentu-scroll-capture"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
#: How a scrolling capture can end; only "endOfContent" means the PNG holds the whole page.
SCROLL_CAPTURE_ENDS = (
    "endOfContent",
    "stepLimit",
    "heightLimit",
    "seamUnverified",
    "windowCovered",
    "appTooSlow",
    "stoppedByHost",
)


@dataclass(frozen=True)
class WindowInfo:
    """A window of another application, in root pixels with its frame."""

    name: str
    title: str
    x: int
    y: int
    w: int
    h: int


@dataclass(frozen=True)
class DisplayInfo:
    """A display; `id` is what `display_id` takes."""

    id: int
    name: str
    x: int
    y: int
    w: int
    h: int
    primary: bool
    #: Pixels of the display per layout pixel (2 on a Wayland output scaled by 2).
    scale: float = 1.0
    #: The scale the desktop draws its interface at (2 in GNOME's physical layout mode at 2).
    ui_scale: float = 1.0
    #: The display's size in its own pixels; None from a helper that does not say.
    pw: Optional[int] = None
    ph: Optional[int] = None
    #: The X screen whose root the coordinates are in (0 on Wayland).
    screen: int = 0


@dataclass(frozen=True)
class ScrollFrame:
    """One measured frame of a scrolling region."""

    #: Pixels the content moved since the reference frame, or None when none was measured.
    offset: Optional[int]
    #: Rows at the top that stay put (0 when none was detected).
    header_height: int
    #: Columns at the right edge that changed: a scrollbar (0 when none).
    scrollbar_width: int
    #: The raw flag bits: 1 offset valid, 2 header detected, 4 scrollbar detected.
    flags: int
    #: The PNG or JPEG file of the frame that was measured.
    image: bytes

    @property
    def header_detected(self) -> bool:
        """Whether a frozen header was found."""
        return bool(self.flags & HEADER_DETECTED_FLAG)

    @property
    def scrollbar_detected(self) -> bool:
        """Whether a scrollbar was found."""
        return bool(self.flags & SCROLLBAR_DETECTED_FLAG)


@dataclass(frozen=True)
class ScrollCaptureResult:
    """A finished scrolling capture."""

    #: The stitched PNG file, its record chunk included.
    png: bytes
    #: Its height in pixels; a sideways page's width (its columns).
    rows: int
    #: The wheel turns it took.
    steps: int
    stopped_because: str
    #: "right" for a sideways page; a record without the key is a downward one.
    direction: str = "down"

    @property
    def whole_page(self) -> bool:
        """True only when the capture reached the end of the content."""
        return self.stopped_because == "endOfContent"


@dataclass(frozen=True)
class Capability:
    """One capability as this desktop offers it."""

    #: Works here (after the dialog, where one is needed).
    works: bool
    #: The desktop asks the user before the first use.
    needs_dialog: bool
    #: A grant the user gave before is kept, so no dialog comes.
    grant_remembered: bool
    #: Why it does not work, what the dialog asks, or what is limited; None when nothing.
    reason: Optional[str]


@dataclass(frozen=True)
class CapabilityReport:
    """What this desktop lets the helper do, found out without a dialog or injected input."""

    #: "x11" or "wayland".
    platform: str
    #: "x11", "wlroots", "kwin", "kwin via portal" or "gnome portal".
    backend: str
    #: X extensions, Wayland globals and portal interfaces used, with their versions.
    versions: Dict[str, str]
    single_shot: Capability
    exclude_host_windows: Capability
    window_list: Capability
    display_list: Capability
    input_injection: Capability
    streams: Capability
    scroll_capture: Capability


# The report's JSON names and the record's fields, in the report's order.
CAPABILITY_NAMES = (
    ("singleShot", "single_shot"),
    ("excludeHostWindows", "exclude_host_windows"),
    ("windowList", "window_list"),
    ("displayList", "display_list"),
    ("inputInjection", "input_injection"),
    ("streams", "streams"),
    ("scrollCapture", "scroll_capture"),
)


def _capability(name: str, entry: object) -> Capability:
    flags = ("works", "needsDialog", "grantRemembered")
    if not isinstance(entry, dict) or not all(isinstance(entry.get(flag), bool) for flag in flags):
        raise ProtocolError(f"capability report: {name} is not understood: {entry!r}")
    reason = entry.get("reason")
    if reason is not None and not isinstance(reason, str):
        raise ProtocolError(f"capability report: {name} has a reason that is no text")
    return Capability(entry["works"], entry["needsDialog"], entry["grantRemembered"], reason)


def decode_capability_report(text: bytes) -> CapabilityReport:
    """The helper's one line of JSON as a typed record."""
    try:
        report = json.loads(text)
    except ValueError:
        raise ProtocolError("capability report: not JSON") from None
    if not isinstance(report, dict):
        raise ProtocolError("capability report: not a JSON object")
    platform, backend = report.get("platform"), report.get("backend")
    versions, capabilities = report.get("versions"), report.get("capabilities")
    if not isinstance(platform, str) or not isinstance(backend, str):
        raise ProtocolError("capability report: no platform or backend")
    if not isinstance(versions, dict) or not all(isinstance(v, str) for v in versions.values()):
        raise ProtocolError("capability report: versions not understood")
    if not isinstance(capabilities, dict):
        raise ProtocolError("capability report: no capabilities")
    entries = {field: _capability(name, capabilities.get(name)) for name, field in CAPABILITY_NAMES}
    return CapabilityReport(platform=platform, backend=backend, versions=dict(versions), **entries)


def decode_scroll_frame(payload: bytes) -> ScrollFrame:
    """Splits a scrollframe reply into its big-endian record and the image after it."""
    if len(payload) <= SCROLL_RECORD_BYTES:
        raise ProtocolError(
            f"scrollframe reply of {len(payload)} bytes is too short for a record and an image"
        )
    measured, header, scrollbar, flags = struct.unpack(">hhhH", payload[:SCROLL_RECORD_BYTES])
    return ScrollFrame(
        # The flag decides; a valid offset is never negative.
        offset=measured if flags & OFFSET_VALID_FLAG and measured >= 0 else None,
        header_height=max(0, header),
        scrollbar_width=max(0, scrollbar),
        flags=flags,
        image=bytes(payload[SCROLL_RECORD_BYTES:]),
    )


def png_text_chunk(png: bytes, keyword: bytes) -> Optional[str]:
    """The text of the first tEXt chunk with `keyword` before IEND, or None."""
    at = len(PNG_SIGNATURE)
    while at + 12 <= len(png):
        (length,) = struct.unpack(">I", png[at : at + 4])
        kind = png[at + 4 : at + 8]
        data = png[at + 8 : at + 8 + length]
        if len(data) < length or kind == b"IEND":
            return None
        if kind == b"tEXt":
            name, separator, text = data.partition(b"\0")
            if separator and name == keyword:
                return text.decode("latin-1")
        at += 12 + length
    return None


def decode_scroll_capture(png: bytes) -> ScrollCaptureResult:
    """Reads how a scrolling capture ended from the record chunk of its PNG."""
    if not png.startswith(PNG_SIGNATURE):
        raise ProtocolError("scrollcapture reply: not a PNG file")
    text = png_text_chunk(png, SCROLL_CAPTURE_KEYWORD)
    if text is None:
        raise ProtocolError("scrollcapture reply: the PNG carries no capture record")
    try:
        record = json.loads(text)
    except ValueError:
        raise ProtocolError(f"scrollcapture reply: capture record is not JSON: {text}") from None
    stopped = record.get("stoppedBecause") if isinstance(record, dict) else None
    steps = record.get("steps") if isinstance(record, dict) else None
    rows = record.get("rows") if isinstance(record, dict) else None
    direction = record.get("direction", "down") if isinstance(record, dict) else None
    if not isinstance(stopped, str) or stopped not in SCROLL_CAPTURE_ENDS:
        raise ProtocolError(f"scrollcapture reply: capture record not understood: {text}")
    if direction not in ("down", "right"):
        raise ProtocolError(f"scrollcapture reply: capture record not understood: {text}")
    # bool is an int subclass; true is no count.
    counts = (steps, rows)
    if not all(isinstance(n, int) and not isinstance(n, bool) for n in counts):
        raise ProtocolError(f"scrollcapture reply: capture record not understood: {text}")
    # For the type checker: the test above made sure of it.
    assert isinstance(steps, int) and isinstance(rows, int) and isinstance(direction, str)
    return ScrollCaptureResult(
        png=bytes(png), rows=rows, steps=steps, stopped_because=stopped, direction=direction
    )

