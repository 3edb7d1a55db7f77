#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentu {

// Strict integer syntax shared by every option and command: the whole token is an optional "+"
// or "-" followed by one or more ASCII decimal digits, and the value fits the type. For the
// unsigned type a "-" is accepted only in front of a value of zero ("-0"). No white space, no
// locale, no hexadecimal.
std::optional<std::int64_t> parseInt64(std::string_view token);
std::optional<std::int32_t> parseInt32(std::string_view token);
std::optional<std::uint32_t> parseUInt32(std::string_view token);

// Strict floating-point syntax: an optional sign, then decimal digits with an optional point and
// an optional exponent ("12.5", ".5", "1.", "-3e2"), or a hexadecimal significand ("0x1.8p3",
// "0x1A") with an optional binary exponent, or the words inf, infinity and nan in any letter case.
// Nothing may precede or follow. The point is always ".", whatever the locale. A value beyond the
// range of double becomes an infinity, one below its smallest becomes zero.
std::optional<double> parseDouble(std::string_view token);

} // namespace zentu
