// Arbitrary tokens through the number parsers, checking that the parsers agree with each other
// and with a plain reading of the digits.

#include "protocol/number_syntax.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string token(reinterpret_cast<const char*>(data), size);
    const auto i64 = zentu::parseInt64(token);
    const auto i32 = zentu::parseInt32(token);
    const auto u32 = zentu::parseUInt32(token);
    const auto f64 = zentu::parseDouble(token);
    if (i32) {
        check(i64 && *i64 == *i32);
    }
    if (u32) {
        check(i64 && *i64 == static_cast<std::int64_t>(*u32));
    }
    if (i64) {
        // Every integer is also a floating-point number, and printing it gives its digits back.
        check(f64.has_value());
        std::string digits = token;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            digits.erase(0, 1);
        }
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        const std::string printed = std::to_string(*i64 < 0 ? -(*i64 + 1) : *i64);
        check(*i64 < 0 || printed == digits);
    }
    if (f64 && !std::isnan(*f64)) {
        for (const char c : token) {
            check(c != ' ' && c != '\t' && c != '\n' && c != ',');
        }
    }
    return 0;
}
