"""Decoding the helper's binary answers: the scroll-frame record and the scrolling capture's chunk."""

from __future__ import annotations

import json
import struct
import zlib

import pytest

from zentu_capture import ProtocolError
from zentu_capture.records import Capability, decode_capability_report, decode_scroll_capture, decode_scroll_frame
from zentu_capture.scroll_capture_session import (
    ScrollCaptureStatus,
    decode_scroll_capture_preview,
    decode_scroll_capture_status,
)

IMAGE = b"\x89PNG fake image"


@pytest.mark.parametrize(
    "record, expected",
    [
        # (offset, header, scrollbar, flags, header detected, scrollbar detected)
        ("00 2A 00 00 00 0C 00 05", (42, 0, 12, 5, False, True)),
        ("FF FF 00 3C 00 00 00 02", (None, 60, 0, 2, True, False)),
        ("FF FF 00 00 00 00 00 00", (None, 0, 0, 0, False, False)),
        # An offset without its flag is no measurement; a negative one with it is none either.
        ("00 2A 00 00 00 00 00 00", (None, 0, 0, 0, False, False)),
        ("FF F0 00 00 00 00 00 01", (None, 0, 0, 1, False, False)),
        ("7F FF FF FF FF FF 00 07", (32767, 0, 0, 7, True, True)),
    ],
)
def test_scroll_frame_record(record: str, expected: tuple) -> None:
    frame = decode_scroll_frame(bytes.fromhex(record) + IMAGE)
    got = (frame.offset, frame.header_height, frame.scrollbar_width, frame.flags,
           frame.header_detected, frame.scrollbar_detected)
    assert got == expected
    assert frame.image == IMAGE


@pytest.mark.parametrize("length", [0, 7, 8])
def test_scroll_frame_too_short_for_record_and_image(length: int) -> None:
    with pytest.raises(ProtocolError):
        decode_scroll_frame(bytes(length))


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_with(*chunks: bytes) -> bytes:
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 3, 8, 2, 0, 0, 0))
    return b"\x89PNG\r\n\x1a\n" + header + chunk(b"IDAT", zlib.compress(b"\0" * 12)) + b"".join(chunks) + chunk(b"IEND", b"")


def text(keyword: bytes, value: bytes) -> bytes:
    return chunk(b"tEXt", keyword + b"\0" + value)


def test_scroll_capture_record_is_read_from_its_chunk() -> None:
    png = png_with(text(b"Comment", b"x"), text(b"zentu-scroll-capture", b'{"stoppedBecause":"stepLimit","steps":4,"rows":3}'))
    result = decode_scroll_capture(png)
    assert (result.stopped_because, result.steps, result.rows, result.whole_page) == ("stepLimit", 4, 3, False)
    assert result.png == png


def test_a_sideways_page_says_its_direction() -> None:
    downward = png_with(text(b"zentu-scroll-capture", b'{"stoppedBecause":"endOfContent","steps":2,"rows":9}'))
    assert decode_scroll_capture(downward).direction == "down"
    record = b'{"stoppedBecause":"stoppedByHost","steps":5,"rows":1405,"direction":"right"}'
    result = decode_scroll_capture(png_with(text(b"zentu-scroll-capture", record)))
    assert (result.direction, result.rows, result.stopped_because) == ("right", 1405, "stoppedByHost")


@pytest.mark.parametrize("end", ["windowCovered", "appTooSlow"])
def test_an_early_end_is_a_partial_page(end: str) -> None:
    record = b'{"stoppedBecause":"%s","steps":0,"rows":600}' % end.encode()
    result = decode_scroll_capture(png_with(text(b"zentu-scroll-capture", record)))
    assert (result.stopped_because, result.whole_page) == (end, False)


@pytest.mark.parametrize(
    "png",
    [
        b"GIF89a",
        png_with(),
        png_with(text(b"zentu-scroll-capture", b"not json")),
        png_with(text(b"zentu-scroll-capture", b'{"stoppedBecause":"bored","steps":1,"rows":3}')),
        png_with(text(b"zentu-scroll-capture", b'{"stoppedBecause":"endOfContent","steps":true,"rows":3}')),
        png_with(text(b"zentu-scroll-capture", b'["endOfContent"]')),
        png_with(text(b"zentu-scroll-capture", b'{"stoppedBecause":"endOfContent","steps":1,"rows":3,"direction":"up"}')),
        # A chunk after IEND is not the file's.
        png_with() + text(b"zentu-scroll-capture", b'{"stoppedBecause":"endOfContent","steps":1,"rows":3}'),
    ],
)
def test_scroll_capture_without_a_readable_record(png: bytes) -> None:
    with pytest.raises(ProtocolError):
        decode_scroll_capture(png)


def report_json(**changes: object) -> bytes:
    entry = {"works": True, "needsDialog": False, "grantRemembered": False}
    report = {
        "platform": "wayland",
        "backend": "gnome portal",
        "versions": {"org.freedesktop.portal.ScreenCast": "4"},
        "capabilities": {
            name: dict(entry)
            for name in ("singleShot", "excludeHostWindows", "windowList", "displayList",
                         "inputInjection", "streams", "scrollCapture")
        },
    }
    report["capabilities"]["inputInjection"] = {"works": True, "needsDialog": True,
                                                "grantRemembered": False, "reason": "asked"}
    report.update(changes)
    return json.dumps(report).encode()


def test_capability_report_becomes_typed_records() -> None:
    report = decode_capability_report(report_json())
    assert (report.platform, report.backend) == ("wayland", "gnome portal")
    assert report.versions == {"org.freedesktop.portal.ScreenCast": "4"}
    assert report.single_shot == Capability(True, False, False, None)
    assert report.input_injection == Capability(True, True, False, "asked")


@pytest.mark.parametrize(
    "text",
    [
        b"not json",
        b"[]",
        report_json(platform=None),
        report_json(versions={"XTEST": 2.2}),
        report_json(capabilities={"singleShot": {"works": True}}),
        report_json(capabilities="all"),
    ],
)
def test_capability_report_not_understood(text: bytes) -> None:
    with pytest.raises(ProtocolError):
        decode_capability_report(text)


@pytest.mark.parametrize(
    "text, expected",
    [
        (b'{"state":"running","steps":3,"rows":1840,"maxRows":245760,"verified":true,"lastShift":612,"encodedBytes":210431}',
         ScrollCaptureStatus("running", 3, 1840, 245760, True, 612, 210431)),
        (b'{"state":"ended","steps":5,"rows":900,"stoppedBecause":"stoppedByHost"}',
         ScrollCaptureStatus("ended", 5, 900, 0, False, 0, 0, stopped_because="stoppedByHost")),
        (b'{"state":"failed","error":"no display found for id 9"}',
         ScrollCaptureStatus("failed", 0, 0, 0, False, 0, 0, error="no display found for id 9")),
        (b'{"state":"none"}', ScrollCaptureStatus("none", 0, 0, 0, False, 0, 0)),
    ],
)
def test_scroll_capture_status(text: bytes, expected: ScrollCaptureStatus) -> None:
    assert decode_scroll_capture_status(text) == expected


@pytest.mark.parametrize("text", [b"nope", b'{"steps":1}', b'{"state":"asleep"}', b'{"state":"ended","stoppedBecause":"bored"}'])
def test_scroll_capture_status_not_understood(text: bytes) -> None:
    with pytest.raises(ProtocolError):
        decode_scroll_capture_status(text)


def test_scroll_capture_preview_carries_its_status() -> None:
    png = png_with(text(b"zentu-scroll-progress", b'{"state":"running","steps":2,"rows":400}'))
    preview = decode_scroll_capture_preview(png)
    assert (preview.png, preview.status.steps, preview.status.rows) == (png, 2, 400)
    with pytest.raises(ProtocolError):
        decode_scroll_capture_preview(png_with())
