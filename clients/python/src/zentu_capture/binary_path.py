"""Finds the helper executable: an explicit path, else ZENTU_CAPTURE_PATH, else the binary bundled
in this package (the wheel for this machine carries one), else the first `zentu-capture` on PATH."""

from __future__ import annotations

import os
from pathlib import Path
from typing import Mapping, Optional, Union

from .errors import HelperNotFound

BINARY_PATH_VARIABLE = "ZENTU_CAPTURE_PATH"
BINARY_NAME = "zentu-capture"

#: A path as the standard library takes it.
PathArg = Union[str, "os.PathLike[str]"]


def bundled_binary() -> Path:
    """Where a platform wheel puts the helper: beside this module, in bin/."""
    return Path(__file__).resolve().parent / "bin" / BINARY_NAME


def _is_executable_file(path: Path) -> bool:
    return path.is_file() and os.access(path, os.X_OK)


def _search_path(path_variable: Optional[str]) -> Optional[Path]:
    for folder in (path_variable or "").split(os.pathsep):
        # An empty entry would mean the working folder: no place to pick an executable from.
        if folder == "":
            continue
        candidate = Path(folder) / BINARY_NAME
        if _is_executable_file(candidate):
            return candidate.absolute()
    return None


def locate_binary(
    explicit_path: Optional[PathArg] = None,
    env: Optional[Mapping[str, str]] = None,
    bundled: Optional[Path] = None,
) -> Path:
    """The absolute path of an executable helper; raises HelperNotFound when there is none."""
    environment = os.environ if env is None else env
    from_environment = environment.get(BINARY_PATH_VARIABLE) or None
    chosen = explicit_path if explicit_path is not None else from_environment
    if chosen is not None:
        path = Path(chosen).absolute()
        if not _is_executable_file(path):
            source = "binary_path" if explicit_path is not None else BINARY_PATH_VARIABLE
            raise HelperNotFound(f"{path} (from {source}) is not an executable file")
        return path
    packaged = bundled if bundled is not None else bundled_binary()
    if _is_executable_file(packaged):
        return packaged
    found = _search_path(environment.get("PATH"))
    if found is None:
        raise HelperNotFound(
            f"{BINARY_NAME} is neither bundled with the client nor on PATH; "
            f"pass binary_path or set {BINARY_PATH_VARIABLE}"
        )
    return found
