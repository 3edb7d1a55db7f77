#pragma once

// COMPOUND_TEXT, the encoding Xlib gives a text property (a window title) that Latin-1 cannot
// hold: ISO 2022 with ASCII and the Latin-1 right half to start with, escape sequences that switch
// to another character set (ISO 8859 right halves, the CJK double-byte sets) and, for what no
// such set holds, UTF-8 segments.

#include <string>
#include <string_view>

namespace zentu::x11 {

// The text as UTF-8. Characters in a set this program cannot convert are left out; so are
// control characters other than tab and newline, and the direction marks.
std::string compoundTextToUtf8(std::string_view text);

} // namespace zentu::x11
