"""End to end: the client drives the real helper on a private Xvfb with the project's test windows."""

from __future__ import annotations

import threading
import time
from typing import Iterator, List

import pytest

import zentu_capture as zc
from support.png import decode_png
from support.processes import TestWindow, Xvfb, helper_binary

BINARY = helper_binary()
RED, GREEN, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 0)


@pytest.fixture
def red_window(xvfb: Xvfb) -> Iterator[TestWindow]:
    window = TestWindow(xvfb, ["--geometry", "200x150+100+50", "--color", "FF0000", "--class", "Painter", "--title", "Known"])
    try:
        yield window
    finally:
        window.close()


@pytest.fixture
def helper(xvfb: Xvfb) -> Iterator[zc.Helper]:
    with zc.Helper.start(binary_path=BINARY, env=xvfb.env) as session:
        yield session


def test_one_shot_modes_give_typed_records(xvfb: Xvfb, red_window: TestWindow) -> None:
    (display,) = zc.list_displays(binary_path=BINARY, env=xvfb.env)
    assert (display.x, display.y, display.w, display.h) == (0, 0, 480, 360)
    assert isinstance(display.primary, bool) and isinstance(display.id, int)
    # X11 has no scale: every pixel of the root is one of the display's own.
    assert (display.scale, display.ui_scale, display.pw, display.ph, display.screen) == (1.0, 1.0, 480, 360, 0)
    known = [w for w in zc.list_windows(binary_path=BINARY, env=xvfb.env) if w.title == "Known"]
    assert [(w.name, w.x, w.y, w.w, w.h) for w in known] == [("Painter", 100, 50, 200, 150)]
    assert zc.check_accessibility(binary_path=BINARY, env=xvfb.env) is True
    assert zc.version(binary_path=BINARY).count(".") == 2


def test_a_mode_that_fails_carries_the_helpers_line(xvfb: Xvfb) -> None:
    env = dict(xvfb.env, DISPLAY=":999")
    with pytest.raises(zc.HelperReplyError) as failure:
        zc.list_displays(binary_path=BINARY, env=env)
    assert failure.value.reason.startswith("cannot open X display")
    assert str(failure.value) == f"--displaylist: {failure.value.reason}"
    with pytest.raises(zc.HelperReplyError):
        zc.screenshot(binary_path=BINARY, env=env)


def test_one_shot_screenshot_equals_the_sessions(xvfb: Xvfb, red_window: TestWindow, helper: zc.Helper) -> None:
    single = zc.screenshot(binary_path=BINARY, env=xvfb.env)
    assert single == helper.screenshot()
    image = decode_png(single)
    assert (image.width, image.height) == (480, 360)
    assert [image.at(150, 100), image.at(101, 51), image.at(99, 49)] == [RED, RED, BLACK]
    scaled = decode_png(zc.screenshot(width=240, height=180, binary_path=BINARY, env=xvfb.env))
    assert (scaled.width, scaled.height, scaled.at(100, 50)) == (240, 180, RED)


@pytest.mark.parametrize(
    "size, expected",
    [
        ({"width": 240, "height": 180}, (240, 180)),
        ({"width": 120}, (120, 360)),
        ({"height": 90}, (480, 90)),
        ({}, (480, 360)),
    ],
)
def test_session_screenshot_sizes(helper: zc.Helper, size: dict, expected: tuple) -> None:
    image = decode_png(helper.screenshot(**size))
    assert (image.width, image.height) == expected


def test_error_reply_raises_with_the_helpers_reason_and_the_session_goes_on(helper: zc.Helper) -> None:
    with pytest.raises(zc.HelperReplyError) as failure:
        helper.screenshot(width=0)
    assert failure.value.reason == "invalid output size 0x360"
    with pytest.raises(zc.HelperReplyError) as failure:
        helper.set_scroll_reference()
    assert failure.value.reason == "scrollframesetprev: no frame available"
    assert helper.screenshot()[:4] == b"\x89PNG"


def test_stream_follows_the_window_and_stops(xvfb: Xvfb, red_window: TestWindow, helper: zc.Helper) -> None:
    (display,) = zc.list_displays(binary_path=BINARY, env=xvfb.env)
    notices: List[str] = []
    with zc.Helper.start(binary_path=BINARY, env=xvfb.env, on_notice=notices.append) as session:
        session.stream_start(display.id, 100, 50, 200, 150, 100, 75)
        assert "stream started (100\u00d775)" in notices
        first = decode_png(session.stream_frame())
        assert (first.width, first.height, first.at(50, 37)) == (100, 75, RED)
        red_window.set_color("00FF00")
        latest = first
        for _ in range(50):
            if latest.at(50, 37) == GREEN:
                break
            time.sleep(0.02)
            latest = decode_png(session.stream_frame())
        assert (latest.at(0, 0), latest.at(99, 74)) == (GREEN, GREEN)
        assert session.stream_frame(format="jpeg")[:2] == b"\xff\xd8"
        session.stream_stop()
        with pytest.raises(zc.HelperReplyError):
            session.set_scroll_reference()


def test_scroll_frames_measure_the_wheel_on_the_test_page(xvfb: Xvfb) -> None:
    (display,) = zc.list_displays(binary_path=BINARY, env=xvfb.env)
    page = TestWindow(xvfb, ["--geometry", "400x300+10+10", "--class", "Reader", "--page", "1200",
                             "--step", "60", "--header", "30"])
    try:
        with zc.Helper.start(binary_path=BINARY, env=xvfb.env) as session:
            session.stream_start(display.id, 10, 10, 400, 300, 400, 300)
            first = session.scroll_frame()
            assert (first.offset, first.flags) == (None, 0)
            session.scroll(200, 200, -120)
            assert page.next_line() == "scrolled 60"
            measured = _next_measured_frame(session, first.image)
            assert (measured.offset, measured.flags & 3) == (60, 3)
            assert measured.header_detected
            assert 30 <= measured.header_height <= 42
            session.stream_stop()
    finally:
        page.close()


def _next_measured_frame(session: zc.Helper, previous: bytes) -> zc.ScrollFrame:
    # The scroll has reached the window; wait until a new frame shows it, then measure that one.
    deadline = time.monotonic() + 5
    while session.stream_frame() == previous and time.monotonic() < deadline:
        time.sleep(0.02)
    time.sleep(0.1)
    return session.scroll_frame()


def test_scroll_capture_returns_the_page_with_its_record(xvfb: Xvfb) -> None:
    (display,) = zc.list_displays(binary_path=BINARY, env=xvfb.env)
    page = TestWindow(xvfb, ["--geometry", "300x200+20+20", "--class", "Reader", "--page", "700", "--step", "40"])
    try:
        with zc.Helper.start(binary_path=BINARY, env=xvfb.env) as session:
            result = session.scroll_capture(display.id, 20, 20, 300, 200)
            assert result.whole_page and result.stopped_because == "endOfContent"
            image = decode_png(result.png)
            assert image.height == result.rows and result.steps >= 1
            assert 700 <= result.rows <= 720
            limited = session.scroll_capture(display.id, 20, 20, 300, 200, max_steps=1)
            assert (limited.stopped_because, limited.steps) == ("stepLimit", 1)
    finally:
        page.close()


def test_calls_from_several_threads_each_get_their_own_reply(helper: zc.Helper) -> None:
    sizes = [(40 + k, 30 + k) for k in range(8)]
    got: dict = {}

    def capture(size: tuple) -> None:
        for _ in range(3):
            image = decode_png(helper.screenshot(width=size[0], height=size[1]))
            got.setdefault(size, set()).add((image.width, image.height))

    threads = [threading.Thread(target=capture, args=(size,)) for size in sizes]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert got == {size: {size} for size in sizes}


def test_capability_report_on_xvfb_from_the_mode_and_the_session(xvfb: Xvfb, helper: zc.Helper) -> None:
    report = zc.capabilities(binary_path=BINARY, env=xvfb.env)
    assert (report.platform, report.backend) == ("x11", "x11")
    assert report.versions["XTEST"] == "2.2"
    assert report.scroll_capture == zc.Capability(True, False, False, None)
    assert helper.capabilities() == report


def test_a_scrolling_capture_the_host_drives_follows_to_the_end(xvfb: Xvfb) -> None:
    (display,) = zc.list_displays(binary_path=BINARY, env=xvfb.env)
    page = TestWindow(xvfb, ["--geometry", "300x200+20+20", "--class", "Reader", "--page", "700", "--step", "40"])
    try:
        with zc.Helper.start(binary_path=BINARY, env=xvfb.env) as session:
            told: List[zc.ScrollCaptureStatus] = []
            capture = session.start_scroll_capture(display.id, 20, 20, 300, 200)
            result = capture.follow(on_progress=told.append, poll_interval=0.02)
            assert result.stopped_because == "endOfContent" and 700 <= result.rows <= 720
            assert told and told[0].state in ("running", "ended")
            assert capture.status().state == "none"

            with pytest.raises(zc.HelperReplyError) as failure:
                capture.wait()
            assert failure.value.reason == "scrollcapturewait: no scrolling capture"
    finally:
        page.close()


def test_a_scrolling_capture_the_host_stops_gives_what_it_verified(xvfb: Xvfb) -> None:
    (display,) = zc.list_displays(binary_path=BINARY, env=xvfb.env)
    # A page far longer than a few turns reach: only the host's stop can end it this soon.
    page = TestWindow(xvfb, ["--geometry", "300x200+20+20", "--class", "Reader", "--page", "8000", "--step", "40"])
    try:
        with zc.Helper.start(binary_path=BINARY, env=xvfb.env) as session:
            stop = threading.Event()
            stop.set()
            stopped = session.start_scroll_capture(display.id, 20, 20, 300, 200).follow(stop_when=stop)
            assert stopped.stopped_because == "stoppedByHost" and not stopped.whole_page
            assert 200 <= decode_png(stopped.png).height == stopped.rows < 8000
    finally:
        page.close()
