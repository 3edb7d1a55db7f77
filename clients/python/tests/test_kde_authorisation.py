"""The KDE authorisation calls against the real helper: they need no display, only a copy of the
binary at a path of its own and a data folder, both private to the test."""

from __future__ import annotations

import shutil
from pathlib import Path

import pytest

import zentu_capture as zc
from support.processes import helper_binary


@pytest.fixture
def copy(tmp_path: Path) -> Path:
    folder = tmp_path / "app"
    folder.mkdir(mode=0o755)
    binary = folder / "zentu-capture"
    shutil.copy(helper_binary(), binary)
    binary.chmod(0o755)
    return binary


def test_install_writes_a_hidden_entry_naming_the_real_path_and_remove_takes_it(tmp_path: Path, copy: Path) -> None:
    env = {"XDG_DATA_HOME": str(tmp_path / "data"), "HOME": str(tmp_path)}
    said = zc.install_kde_authorisation(binary_path=copy, env=env)
    (entry,) = (tmp_path / "data" / "applications").glob("zentu-capture-authorised-*.desktop")
    assert said == f"authorised {copy.resolve()} for KWin's interfaces: {entry}"
    lines = entry.read_text().splitlines()
    assert f"Exec={copy.resolve()}" in lines and "NoDisplay=true" in lines
    assert any(line.startswith("X-KDE-Wayland-Interfaces=") for line in lines)
    assert zc.remove_kde_authorisation(binary_path=copy, env=env).startswith("removed the authorisation")
    assert not entry.exists()
    assert zc.remove_kde_authorisation(binary_path=copy, env=env).startswith("no authorisation")


def test_a_binary_others_may_change_is_refused_with_the_reason(tmp_path: Path, copy: Path) -> None:
    copy.chmod(0o777)
    env = {"XDG_DATA_HOME": str(tmp_path / "data"), "HOME": str(tmp_path)}
    with pytest.raises(zc.HelperReplyError) as failure:
        zc.install_kde_authorisation(binary_path=copy, env=env)
    assert "is writable by other users (mode 0777)" in failure.value.reason
    assert not (tmp_path / "data").exists()
