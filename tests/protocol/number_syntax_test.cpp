/*
 * Pins down in tables which tokens the number parsers accept and what value each gives, with an
 * empty optional for a refusal. Every integer token goes through all three integer parsers, so one
 * row shows where their ranges part. parseDouble is checked for ordinary values, for NaN apart,
 * and under a locale with a decimal comma, which is process-wide state that the last test has to
 * put back.
 */
#include "protocol/number_syntax.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace zentu {
namespace {

// One token with the result expected from each parser; the same text may fit one type and be
// refused by another.
struct IntegerCase {
    std::string token;
    std::optional<std::int64_t> int64;
    std::optional<std::int32_t> int32;
    std::optional<std::uint32_t> uint32;
};

TEST(IntegerSyntax, AcceptsOnlyTheWholeTokenAsSignAndDigits) {
    // Empty optionals that mark a refusal in the columns of the table.
    const std::optional<std::int64_t> n64;
    const std::optional<std::int32_t> n32;
    const std::optional<std::uint32_t> nu;
    // The limits are tested on both sides: 4294967295 fits 64 bits and unsigned 32 bits but not
    // signed 32 bits, and one more leaves only the 64-bit result. A minus sign alone does not rule
    // out the unsigned parser: "-0" gives 0, "-5" is refused. The token with a NUL is built with
    // an explicit length, as the literal would otherwise end before it.
    const IntegerCase cases[] = {
        {"0", 0, 0, 0u},
        {"640", 640, 640, 640u},
        {"+640", 640, 640, 640u},
        {"-5", -5, -5, nu},
        {"-0", 0, 0, 0u},
        {"-000", 0, 0, 0u},
        {"007", 7, 7, 7u},
        {"4294967295", 4294967295, n32, 4294967295u},
        {"4294967296", 4294967296, n32, nu},
        {"2147483647", 2147483647, 2147483647, 2147483647u},
        {"2147483648", 2147483648, n32, 2147483648u},
        {"-2147483648", -2147483648LL, std::numeric_limits<std::int32_t>::min(), nu},
        {"-2147483649", -2147483649LL, n32, nu},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), n32, nu},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), n32, nu},
        {"9223372036854775808", n64, n32, nu},
        {"-9223372036854775809", n64, n32, nu},
        {"18446744073709551616", n64, n32, nu},
        {"", n64, n32, nu},
        {"+", n64, n32, nu},
        {"-", n64, n32, nu},
        {"+-1", n64, n32, nu},
        {" 1", n64, n32, nu},
        {"1 ", n64, n32, nu},
        {"\t1", n64, n32, nu},
        {"1.5", n64, n32, nu},
        {"1e3", n64, n32, nu},
        {"0x10", n64, n32, nu},
        {"abc", n64, n32, nu},
        {"12abc", n64, n32, nu},
        {std::string("1\0", 2), n64, n32, nu},
        {"\xd9\xa3", n64, n32, nu}, // an Arabic-Indic digit is not a decimal digit here
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE("token '" + c.token + "'");
        EXPECT_EQ(parseInt64(c.token), c.int64);
        EXPECT_EQ(parseInt32(c.token), c.int32);
        EXPECT_EQ(parseUInt32(c.token), c.uint32);
    }
}

// Values are compared with ==, so NaN cannot be a row here and has its own test.
struct DoubleCase {
    std::string token;
    std::optional<double> value;
};

TEST(FloatingPointSyntax, AcceptsDecimalHexadecimalAndTheWords) {
    const double inf = std::numeric_limits<double>::infinity();
    // Out-of-range input is accepted: 1e999 becomes infinity and 1e-999 becomes 0. Hexadecimal
    // needs no exponent, and P scales by powers of two: 0X1.8P1 is 1.5 times 2, so 3. In "0x1e3p"
    // the e is a hexadecimal digit, which leaves the p without its exponent digits.
    const DoubleCase cases[] = {
        {"0", 0.0},
        {"12.5", 12.5},
        {"-3e2", -300.0},
        {"+1.5E+2", 150.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e-2", 0.01},
        {"0x1p3", 8.0},
        {"0X1.8P1", 3.0},
        {"0x10", 16.0},
        {"-0x.8", -0.5},
        {"inf", inf},
        {"-Infinity", -inf},
        {"INF", inf},
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"0x", std::nullopt},
        {"0x1p", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"infin", std::nullopt},
        {"nan(1)", std::nullopt},
        {"0x1e3p", std::nullopt},
        {"1.5.2", std::nullopt},
        {"++1", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE("token '" + c.token + "'");
        // Exact equality is intended: "1e-2" has to give the same double as the literal 0.01.
        EXPECT_EQ(parseDouble(c.token), c.value);
    }
}

TEST(FloatingPointSyntax, NotANumberInAnyCase) {
    for (const char* token : {"nan", "NaN", "NAN", "-nan", "+nAn"}) {
        SCOPED_TRACE(token);
        const auto value = parseDouble(token);
        // Fatal on failure, because the next line dereferences the optional.
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(std::isnan(*value));
    }
}

TEST(FloatingPointSyntax, IgnoresTheLocaleDecimalSeparator) {
    // A locale with a decimal comma must not change what "12.5" means, nor make "12,5" valid.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the pointer.
    const std::string saved = previous ? previous : "C";
    // The second locale is tried only if the first is not installed. A failed call changes
    // nothing, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    EXPECT_EQ(parseDouble("12.5"), 12.5);
    EXPECT_EQ(parseDouble("12,5"), std::nullopt);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
} // namespace zentu
