#pragma once

// Safe reads of window properties: every value is checked for type, format and length before a
// byte of it is used.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// The text of a format-8 property whose type is `utf8Type` (taken as is), STRING (Latin-1) or
// `compoundTextType` (COMPOUND_TEXT, what Xlib writes for text Latin-1 cannot hold), converted to
// UTF-8; trailing NUL bytes dropped. None for any other type or format.
std::optional<std::string> propertyText(const xcb_get_property_reply_t* reply, xcb_atom_t utf8Type,
                                        xcb_atom_t compoundTextType = XCB_ATOM_NONE);

// The values of a format-32 property of the given type (ATOM, CARDINAL, WINDOW, PIXMAP). Format-32
// values are 32-bit in xcb, whatever the size of long. Empty for any other type or format.
std::vector<std::uint32_t> propertyValues(const xcb_get_property_reply_t* reply, xcb_atom_t type);

// WM_CLASS: two NUL-terminated strings, instance then class. None unless both are present.
std::optional<std::pair<std::string, std::string>>
wmClassInstanceAndClass(const xcb_get_property_reply_t* reply);

// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(const std::string& latin1);

} // namespace zentu::x11
