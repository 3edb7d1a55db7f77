"""Typed records of the helper's answers, and the decoders of its binary ones: the 8-byte record
before a scroll frame, and the capture record a scrolling capture's PNG carries in a text chunk."""

from __future__ import annotations

import json
import struct
from dataclasses import dataclass
from typing import Optional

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
    #: Its height in pixels.
    rows: int
    #: The wheel turns it took.
    steps: int
    #: "endOfContent", "stepLimit", "heightLimit", "seamUnverified" or "windowCovered".
    stopped_because: str

    @property
    def whole_page(self) -> bool:
        """True only when the capture reached the end of the content."""
        return self.stopped_because == "endOfContent"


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
    if stopped not in SCROLL_CAPTURE_ENDS or not _is_int(steps) or not _is_int(rows):
        raise ProtocolError(f"scrollcapture reply: capture record not understood: {text}")
    return ScrollCaptureResult(png=bytes(png), rows=rows, steps=steps, stopped_because=stopped)


def _is_int(value: object) -> bool:
    return isinstance(value, int) and not isinstance(value, bool)
