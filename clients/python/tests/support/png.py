"""A small PNG decoder for the tests (8-bit RGB and RGBA, every filter), so a picture's pixels
can be checked without any package beyond the standard library."""

from __future__ import annotations

import struct
import zlib
from dataclasses import dataclass
from typing import Tuple

Rgb = Tuple[int, int, int]


@dataclass
class Image:
    """Decoded pixels, row by row."""

    width: int
    height: int
    channels: int
    pixels: bytes

    def at(self, x: int, y: int) -> Rgb:
        """The colour at a pixel, without alpha."""
        at = (y * self.width + x) * self.channels
        r, g, b = self.pixels[at : at + 3]
        return (r, g, b)


def _paeth(a: int, b: int, c: int) -> int:
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data: bytes) -> Image:
    """The pixels of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    at, idat = 8, b""
    width = height = channels = 0
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"depth {depth}, colour type {colour}"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray(stride * height)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            predictor = (0, left, up, (left + up) // 2, _paeth(left, up, corner))[kind]
            row[i] = (row[i] + predictor) & 0xFF
        out[y * stride : (y + 1) * stride] = row
        previous = row
    return Image(width, height, channels, bytes(out))
