"""Builds the helper's command lines. Integers are plain decimal digits that fit their field and
decimals use "." and never an exponent, so no locale or float formatting can produce a word the
helper would read otherwise. Anything else raises ValueError or TypeError before a byte is sent."""

from __future__ import annotations

import math
from decimal import Decimal
from typing import List, Optional, Tuple

#: Inclusive bounds of an integer field.
IntegerField = Tuple[int, int]

UINT32: IntegerField = (0, 0xFFFF_FFFF)
INT32: IntegerField = (-0x8000_0000, 0x7FFF_FFFF)
INT64: IntegerField = (-(2**63), 2**63 - 1)
# The helper takes at most 100000 wheel turns and reads anything below 1 as its default.
STEP_COUNT: IntegerField = (1, 100_000)

# A first word that is no number asks for the main display; a size word that is no number keeps
# the display's own size, which lets a height stand without a width.
MAIN_DISPLAY_WORD = "main"
OWN_SIZE_WORD = "auto"


def format_integer(name: str, value: object, field: IntegerField) -> str:
    """Plain decimal digits of an integer inside `field`."""
    # bool is an int subclass; True is no display id.
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an integer, got {value!r}")
    low, high = field
    if not low <= value <= high:
        raise ValueError(f"{name} must lie in {low}..{high}, got {value}")
    return str(value)


def plain_decimal(value: float) -> str:
    """The shortest digits that read back as `value`, with at most one ".", never an exponent."""
    text = format(Decimal(repr(float(value))), "f")
    return "0" if text in ("-0", "-0.0") else text


def format_decimal(name: str, value: object) -> str:
    """A coordinate or length; NaN, infinities and non-numbers are refused."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{name} must be a number, got {value!r}")
    if isinstance(value, int):
        return str(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} must be finite, got {value!r}")
    return plain_decimal(value)


def format_word(format: str) -> str:
    """The optional image-format word of a frame request."""
    if format == "png":
        return ""
    if format == "jpeg":
        return " jpeg"
    raise ValueError(f"format must be 'png' or 'jpeg', got {format!r}")


def screenshot_command(
    display_id: Optional[int] = None, width: Optional[int] = None, height: Optional[int] = None
) -> str:
    """The capture request: `display [width] [height]`."""
    words = [MAIN_DISPLAY_WORD if display_id is None else format_integer("display_id", display_id, UINT32)]
    if width is not None or height is not None:
        words.append(OWN_SIZE_WORD if width is None else format_integer("width", width, INT64))
    if height is not None:
        words.append(format_integer("height", height, INT64))
    return " ".join(words)


def scroll_command(x: float, y: float, amount: Optional[int] = None) -> str:
    """`scroll x y [amount]`: wheel units, 120 a click, negative towards later content."""
    words = ["scroll", format_decimal("x", x), format_decimal("y", y)]
    if amount is not None:
        words.append(format_integer("amount", amount, INT32))
    return " ".join(words)


def rectangle_words(display_id: int, x: float, y: float, w: float, h: float) -> List[str]:
    """A display and a rectangle in its own pixels, as streams and scrolling captures take them."""
    return [
        format_integer("display_id", display_id, UINT32),
        format_decimal("x", x),
        format_decimal("y", y),
        format_decimal("w", w),
        format_decimal("h", h),
    ]


def stream_start_command(
    display_id: int, x: float, y: float, w: float, h: float, width: int, height: int
) -> str:
    """`streamstart display x y w h width height`."""
    words = ["streamstart", *rectangle_words(display_id, x, y, w, h)]
    words += [format_integer("width", width, INT64), format_integer("height", height, INT64)]
    return " ".join(words)


def scroll_capture_command(
    display_id: int, x: float, y: float, w: float, h: float, max_steps: Optional[int] = None
) -> str:
    """`scrollcapture display x y w h [maxsteps]`."""
    words = ["scrollcapture", *rectangle_words(display_id, x, y, w, h)]
    if max_steps is not None:
        words.append(format_integer("max_steps", max_steps, STEP_COUNT))
    return " ".join(words)


def scroll_capture_start_command(
    display_id: int,
    x: float,
    y: float,
    w: float,
    h: float,
    max_steps: Optional[int] = None,
    direction: str = "down",
) -> str:
    """`scrollcapturestart display x y w h [maxsteps=N] [direction=right]`; "right" captures
    sideways with the horizontal wheel."""
    words = ["scrollcapturestart", *rectangle_words(display_id, x, y, w, h)]
    if max_steps is not None:
        words.append("maxsteps=" + format_integer("max_steps", max_steps, STEP_COUNT))
    if direction not in ("down", "right"):
        raise ValueError(f"direction must be 'down' or 'right', got {direction!r}")
    if direction == "right":
        words.append("direction=right")
    return " ".join(words)


def stream_frame_command(format: str = "png") -> str:
    """`streamframe [jpeg]`."""
    return "streamframe" + format_word(format)


def scroll_frame_command(format: str = "png") -> str:
    """`scrollframe [jpeg]`."""
    return "scrollframe" + format_word(format)


SET_SCROLL_REFERENCE_COMMAND = "scrollframesetprev"
STREAM_STOP_COMMAND = "streamstop"
