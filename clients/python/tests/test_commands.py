"""Command lines: the words the helper reads, and the values refused before anything is sent."""

from __future__ import annotations

import locale

import pytest

from zentu_capture import commands


@pytest.mark.parametrize(
    "value, text",
    [
        (12.5, "12.5"),
        (-3.0, "-3.0"),
        (1e16, "10000000000000000"),
        (1.5e-7, "0.00000015"),
        (-0.0, "0"),
        (0.1 + 0.2, "0.30000000000000004"),
        (7, "7"),
    ],
)
def test_decimals_are_plain_digits_that_read_back_exactly(value: float, text: str) -> None:
    assert commands.format_decimal("x", value) == text
    assert float(text) == value


def test_decimals_ignore_the_locale() -> None:
    try:
        locale.setlocale(locale.LC_NUMERIC, "de_DE.UTF-8")
    except locale.Error:
        pytest.skip("no de_DE.UTF-8 locale")
    try:
        assert commands.format_decimal("x", 2.5) == "2.5"
    finally:
        locale.setlocale(locale.LC_NUMERIC, "C")


@pytest.mark.parametrize(
    "build, line",
    [
        (lambda: commands.screenshot_command(), "main"),
        (lambda: commands.screenshot_command(7), "7"),
        (lambda: commands.screenshot_command(7, 640, 480), "7 640 480"),
        (lambda: commands.screenshot_command(height=90), "main auto 90"),
        (lambda: commands.screenshot_command(width=120), "main 120"),
        (lambda: commands.scroll_command(10, 20.5), "scroll 10 20.5"),
        (lambda: commands.scroll_command(10, 20, -120), "scroll 10 20 -120"),
        (lambda: commands.stream_start_command(1, 0, 0, 200, 150.5, 100, 75), "streamstart 1 0 0 200 150.5 100 75"),
        (lambda: commands.scroll_capture_command(2, 5, 6, 300, 200), "scrollcapture 2 5 6 300 200"),
        (lambda: commands.scroll_capture_command(2, 5, 6, 300, 200, 100000), "scrollcapture 2 5 6 300 200 100000"),
        (lambda: commands.scroll_capture_start_command(2, 5, 6, 300, 200), "scrollcapturestart 2 5 6 300 200"),
        (lambda: commands.scroll_capture_start_command(2, 5, 6, 300, 200, 7), "scrollcapturestart 2 5 6 300 200 maxsteps=7"),
        (lambda: commands.scroll_capture_start_command(2, 5, 6, 300, 200, direction="right"), "scrollcapturestart 2 5 6 300 200 direction=right"),
        (lambda: commands.scroll_capture_start_command(2, 5, 6, 300, 200, 7, "down"), "scrollcapturestart 2 5 6 300 200 maxsteps=7"),
        (lambda: commands.stream_frame_command(), "streamframe"),
        (lambda: commands.stream_frame_command("jpeg"), "streamframe jpeg"),
        (lambda: commands.scroll_frame_command("jpeg"), "scrollframe jpeg"),
    ],
)
def test_command_lines(build, line: str) -> None:
    assert build() == line


@pytest.mark.parametrize(
    "build, error",
    [
        (lambda: commands.screenshot_command(-1), ValueError),
        (lambda: commands.screenshot_command(2**32), ValueError),
        (lambda: commands.screenshot_command(True), TypeError),
        (lambda: commands.screenshot_command(1.0), TypeError),
        (lambda: commands.screenshot_command(1, width=2**63), ValueError),
        (lambda: commands.scroll_command(float("nan"), 0), ValueError),
        (lambda: commands.scroll_command(0, float("inf")), ValueError),
        (lambda: commands.scroll_command("1", 0), TypeError),
        (lambda: commands.scroll_command(0, 0, 2**31), ValueError),
        (lambda: commands.scroll_command(0, 0, -(2**31) - 1), ValueError),
        (lambda: commands.scroll_capture_command(0, 0, 0, 50, 50, 0), ValueError),
        (lambda: commands.scroll_capture_command(0, 0, 0, 50, 50, 100001), ValueError),
        (lambda: commands.scroll_capture_start_command(0, 0, 0, 50, 50, 0), ValueError),
        (lambda: commands.scroll_capture_start_command(0, 0, 0, 50, 50, direction="left"), ValueError),
        (lambda: commands.stream_frame_command("gif"), ValueError),
    ],
)
def test_values_the_helper_would_misread_are_refused(build, error: type) -> None:
    with pytest.raises(error):
        build()
