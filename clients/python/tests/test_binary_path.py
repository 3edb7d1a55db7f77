"""Which helper the client runs: explicit path, ZENTU_CAPTURE_PATH, the bundled binary, PATH."""

from __future__ import annotations

import os
from pathlib import Path

import pytest

from zentu_capture import HelperNotFound, locate_binary


def executable(path: Path) -> Path:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("#!/bin/sh\n")
    path.chmod(0o755)
    return path


@pytest.fixture
def places(tmp_path: Path) -> dict:
    return {
        "explicit": executable(tmp_path / "explicit" / "zentu-capture"),
        "variable": executable(tmp_path / "variable" / "zentu-capture"),
        "bundled": executable(tmp_path / "bundled" / "zentu-capture"),
        "path": executable(tmp_path / "on-path" / "zentu-capture"),
        "missing": tmp_path / "nowhere" / "zentu-capture",
    }


@pytest.mark.parametrize(
    "explicit, variable, bundled, expected",
    [
        ("explicit", "variable", "bundled", "explicit"),
        (None, "variable", "bundled", "variable"),
        (None, None, "bundled", "bundled"),
        (None, None, "missing", "path"),
        # An empty variable counts as unset.
        (None, "", "bundled", "bundled"),
    ],
)
def test_order_of_the_search(places: dict, explicit, variable, bundled, expected) -> None:
    env = {"PATH": f"{places['missing'].parent}{os.pathsep}{os.pathsep}{places['path'].parent}"}
    if variable is not None:
        env["ZENTU_CAPTURE_PATH"] = str(places[variable]) if variable else ""
    chosen = locate_binary(places[explicit] if explicit else None, env, bundled=places[bundled])
    assert chosen == places[expected]


def test_a_named_path_that_is_not_an_executable_file_is_refused(places: dict, tmp_path: Path) -> None:
    plain = tmp_path / "plain"
    plain.write_text("")
    for named in (places["missing"], plain, tmp_path):
        with pytest.raises(HelperNotFound, match="not an executable file"):
            locate_binary(named, {}, bundled=places["bundled"])
    with pytest.raises(HelperNotFound, match="ZENTU_CAPTURE_PATH"):
        locate_binary(None, {"ZENTU_CAPTURE_PATH": str(plain)}, bundled=places["bundled"])


def test_nothing_anywhere(places: dict) -> None:
    with pytest.raises(HelperNotFound, match="neither bundled"):
        locate_binary(None, {"PATH": str(places["missing"].parent)}, bundled=places["missing"])


def test_a_relative_path_counts_from_the_working_folder(places: dict, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.chdir(places["explicit"].parent.parent)
    assert locate_binary("explicit/zentu-capture", {}) == places["explicit"]
