"""A typed client of the zentu-capture helper: screenshots, window and display lists, live
streams with scroll measurement and scrolling captures on X11 and Wayland desktops.

The helper is found as `binary_path`, else `ZENTU_CAPTURE_PATH`, else the binary bundled in this
package (a platform wheel carries one), else `zentu-capture` on PATH."""

from .binary_path import BINARY_PATH_VARIABLE, bundled_binary, locate_binary
from .errors import HelperExited, HelperNotFound, HelperReplyError, HelperTimeout, ProtocolError, ZentuError
from .one_shot import (
    capabilities,
    check_accessibility,
    install_kde_authorisation,
    list_displays,
    list_windows,
    remove_kde_authorisation,
    screenshot,
    version,
)
from .records import Capability, CapabilityReport, DisplayInfo, ScrollCaptureResult, ScrollFrame, WindowInfo
from .scroll_capture_session import ScrollCapturePreview, ScrollCaptureSession, ScrollCaptureStatus
from .session import Helper

__all__ = [
    "BINARY_PATH_VARIABLE",
    "Capability",
    "CapabilityReport",
    "DisplayInfo",
    "Helper",
    "HelperExited",
    "HelperNotFound",
    "HelperReplyError",
    "HelperTimeout",
    "ProtocolError",
    "ScrollCapturePreview",
    "ScrollCaptureResult",
    "ScrollCaptureSession",
    "ScrollCaptureStatus",
    "ScrollFrame",
    "WindowInfo",
    "ZentuError",
    "bundled_binary",
    "capabilities",
    "check_accessibility",
    "install_kde_authorisation",
    "list_displays",
    "list_windows",
    "locate_binary",
    "remove_kde_authorisation",
    "screenshot",
    "version",
]
