#!/usr/bin/env python3
"""Prints "yes" when a PNG (8-bit RGB or RGBA) holds exactly the pixels of a binary PPM (P6), else
"no" and where they first differ.   same_pixels.py shot.png shot.ppm"""
import struct
import sys
import zlib


def png_rgb(path):
    data = open(path, "rb").read()
    pos, width, height, channels, idat = 8, 0, 0, 3, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB or RGBA only"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prior[i]
            c = prior[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 3 else bytes(
            v for x in range(width) for v in line[x * 4:x * 4 + 3]))
        prior = line
    return width, height, b"".join(rows)


def ppm_rgb(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    return int(fields[1]), int(fields[2]), data[pos + 1:]


png, ppm = png_rgb(sys.argv[1]), ppm_rgb(sys.argv[2])
if png[:2] != ppm[:2]:
    print("no (size %dx%d against %dx%d)" % (png[0], png[1], ppm[0], ppm[1]))
elif png[2] != ppm[2]:
    first = next(i for i in range(len(png[2])) if png[2][i] != ppm[2][i]) // 3
    print("no (first at %d,%d)" % (first % png[0], first // png[0]))
else:
    print("yes")
