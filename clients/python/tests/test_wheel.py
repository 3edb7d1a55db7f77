"""The platform wheel installed offline into a fresh virtual environment: it finds the binary it
carries with no path given, keeps its run bit, and takes the same PNG as the native build."""

from __future__ import annotations

import os
import subprocess
import venv
from pathlib import Path

import pytest

from support.processes import REPO_ROOT, TestWindow, Xvfb, helper_binary

WHEEL_FOLDER = Path(os.environ.get("ZENTU_WHEEL_DIR") or REPO_ROOT / "out" / "python")
WHEELS = sorted(WHEEL_FOLDER.glob("zentu_capture-*.whl"))

pytestmark = pytest.mark.skipif(not WHEELS, reason=f"no wheel in {WHEEL_FOLDER}: run scripts/portable.sh")

HOST_SCRIPT = """
import os, stat, sys
import zentu_capture
binary = zentu_capture.locate_binary()
assert os.stat(binary).st_mode & stat.S_IXUSR, binary
print(binary, file=sys.stderr)
sys.stdout.buffer.write(zentu_capture.screenshot())
"""


def test_wheel_name_carries_a_manylinux_tag_no_newer_than_the_binarys_glibc() -> None:
    (wheel,) = WHEELS
    name, version, python, abi, platform = wheel.stem.split("-")
    assert (name, python, abi) == ("zentu_capture", "py3", "none")
    family, major, minor, arch = platform.split("_", 3)
    assert (family, arch) == ("manylinux", "x86_64") and (int(major), int(minor)) <= (2, 31)


def test_installed_wheel_takes_the_native_builds_screenshot(tmp_path: Path, xvfb: Xvfb) -> None:
    (wheel,) = WHEELS
    environment = tmp_path / "venv"
    venv.EnvBuilder(with_pip=True).create(environment)
    python = environment / "bin" / "python"
    # No index at all: everything the wheel needs is in it.
    subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--quiet", str(wheel)], check=True)
    window = TestWindow(xvfb, ["--geometry", "200x120+40+30", "--pattern", "--class", "Viewer"])
    try:
        env = {"DISPLAY": xvfb.display, "PATH": f"{environment / 'bin'}:/usr/bin:/bin", "HOME": str(tmp_path)}
        through_wheel = subprocess.run([str(python), "-c", HOST_SCRIPT], env=env, capture_output=True, check=True)
        native = subprocess.run([str(helper_binary())], env=env, capture_output=True, check=True)
    finally:
        window.close()
    found = Path(through_wheel.stderr.decode().strip().splitlines()[-1])
    assert found.is_relative_to(environment), found
    assert through_wheel.stdout[:8] == b"\x89PNG\r\n\x1a\n"
    assert through_wheel.stdout == native.stdout
