"""Fixtures shared by the tests: a private Xvfb for the module that asks for one."""

from __future__ import annotations

import sys
from pathlib import Path
from typing import Iterator

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

from support.processes import Xvfb  # noqa: E402


@pytest.fixture(scope="module")
def xvfb() -> Iterator[Xvfb]:
    """A small screen, so the tests' own PNG decoder stays quick."""
    server = Xvfb("480x360x24")
    try:
        yield server
    finally:
        server.stop()
