/*
 * Checks the syntax of a token by hand before converting it, so nothing is half accepted. The
 * integer parsers share parseSignedMagnitude(), which yields a sign and a 64-bit magnitude, and
 * then apply the range of their own type. parseDouble() handles the words for infinity and nan
 * itself and passes only literals that isNumericLiteral() accepts to strtod_l, under a fixed "C"
 * locale.
 */
#include "protocol/number_syntax.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace zentu {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Sign and magnitude stay apart because the magnitude of -2^63 does not fit std::int64_t, and
// because "-0" must remain distinguishable from "-1" for the unsigned parser.
struct SignedMagnitude {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// Reads sign and digits; none when the syntax is wrong or the magnitude exceeds 2^64 - 1.
std::optional<SignedMagnitude> parseSignedMagnitude(std::string_view token) {
    SignedMagnitude result;
    std::size_t pos = 0;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
        result.negative = token[pos] == '-';
        ++pos;
    }
    if (pos == token.size()) {
        return std::nullopt;
    }
    for (; pos < token.size(); ++pos) {
        if (!isDigit(token[pos])) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(token[pos] - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161, a digit 5 gives the bound 1844674407370955161 and passes, making
        // 2^64 - 1; a digit 6 gives the bound 1844674407370955160 and is refused.
        if (result.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        result.magnitude = result.magnitude * 10 + digit;
    }
    return result;
}

// Narrows the shared magnitude to T. For std::int32_t maxPositive is 2147483647, so "-2147483648"
// returns min() while "2147483648" is refused.
template <class T> std::optional<T> parseSigned(std::string_view token) {
    const auto parsed = parseSignedMagnitude(token);
    if (!parsed) {
        return std::nullopt;
    }
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (parsed->negative) {
        // The most negative value has a magnitude one above the largest positive one.
        if (parsed->magnitude > maxPositive + 1) {
            return std::nullopt;
        }
        // Returned directly, as this magnitude does not fit T and so cannot be cast first and
        // negated afterwards.
        if (parsed->magnitude == maxPositive + 1) {
            return std::numeric_limits<T>::min();
        }
        return static_cast<T>(-static_cast<T>(parsed->magnitude));
    }
    if (parsed->magnitude > maxPositive) {
        return std::nullopt;
    }
    return static_cast<T>(parsed->magnitude);
}

// Only text is folded, so lowerWord must already be in lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // tolower() takes EOF or an unsigned char value, so a byte above 127 must not reach it as
        // a negative char.
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerWord[i]) {
            return false;
        }
    }
    return true;
}

// Counts the digits (decimal or hexadecimal) starting at pos.
std::size_t countDigits(std::string_view text, std::size_t pos, bool hex) {
    std::size_t n = 0;
    while (pos + n < text.size() && (hex ? isHexDigit(text[pos + n]) : isDigit(text[pos + n]))) {
        ++n;
    }
    return n;
}

// True when text (after any sign) is a decimal or hexadecimal floating-point literal.
bool isNumericLiteral(std::string_view text) {
    std::size_t pos = 0;
    bool hex = false;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        pos = 2;
    }
    const std::size_t integerDigits = countDigits(text, pos, hex);
    pos += integerDigits;
    std::size_t fractionDigits = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fractionDigits = countDigits(text, pos, hex);
        pos += fractionDigits;
    }
    // Digits on one side of the point are enough: "1." and ".5" pass, while "." and "0x" fail.
    if (integerDigits + fractionDigits == 0) {
        return false;
    }
    // In hexadecimal "e" is a digit, so "0x1e3" has the three digits 1, e and 3 and no exponent;
    // only "p" starts one there.
    if (pos < text.size() &&
        (hex ? (text[pos] == 'p' || text[pos] == 'P') : (text[pos] == 'e' || text[pos] == 'E'))) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        // The exponent is written in decimal even after a hexadecimal significand, hence false for
        // hex.
        const std::size_t exponentDigits = countDigits(text, pos, false);
        if (exponentDigits == 0) {
            return false;
        }
        pos += exponentDigits;
    }
    return pos == text.size();
}

// strtod reads the locale's decimal point; the "C" locale keeps it ".".
locale_t cLocale() {
    // Created on first use, which the language makes thread-safe for a static local, and kept
    // until the process ends.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::optional<std::int64_t> parseInt64(std::string_view token) {
    return parseSigned<std::int64_t>(token);
}

std::optional<std::int32_t> parseInt32(std::string_view token) {
    return parseSigned<std::int32_t>(token);
}

std::optional<std::uint32_t> parseUInt32(std::string_view token) {
    const auto parsed = parseSignedMagnitude(token);
    if (!parsed || parsed->magnitude > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    if (parsed->negative && parsed->magnitude != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(parsed->magnitude);
}

std::optional<double> parseDouble(std::string_view token) {
    std::string_view body = token;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // isNumericLiteral() knows only digits, so the words are matched first, on the body without
    // its sign.
    if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (equalsIgnoringCase(body, "nan")) {
        return negative ? -std::numeric_limits<double>::quiet_NaN()
                        : std::numeric_limits<double>::quiet_NaN();
    }
    // On its own strtod would skip leading white space and stop quietly at trailing bytes; " 1"
    // and "1x" are turned away here.
    if (!isNumericLiteral(body)) {
        return std::nullopt;
    }
    // The syntax is checked, so strtod consumes the whole token; it rounds correctly, gives
    // HUGE_VAL on overflow and zero on underflow.
    const std::string copy(token);
    // The token goes in with its sign, so "-0" gives negative zero; the copy adds the terminating
    // NUL that a string_view need not have.
    return strtod_l(copy.c_str(), nullptr, cLocale());
}

} // namespace zentu
