#pragma once

// The a{sv} dictionaries ("vardicts") D-Bus services take as options and hand back as results:
// writing options, and reading one entry at a time, each with the type its key should have.

#include "capture/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <systemd/sd-bus.h>
#include <variant>
#include <vector>

namespace zentu::dbus {

// One option of a call: a string, an unsigned number or a flag.
struct Option {
    std::string key;
    std::variant<std::string, std::uint32_t, bool> value;
};
using Options = std::vector<Option>;

// Appends the options to the message as one a{sv}; a negative errno on failure.
int appendOptions(sd_bus_message* message, const Options& options);

// Reads a variant holding a string or an object path (services differ in which they send) into
// `out`, or skips a variant of another type; `contents` is the variant's signature. The sd-bus
// result.
int readStringVariant(sd_bus_message* message, const char* contents,
                      std::optional<std::string>& out);
// Reads a variant holding an unsigned number into `out`, or skips one of another type.
int readUintVariant(sd_bus_message* message, const char* contents,
                    std::optional<std::uint32_t>& out);
// Reads a variant holding a pair of signed numbers (ii), or skips one of another type.
int readPairVariant(sd_bus_message* message, const char* contents,
                    std::optional<std::int32_t>& first, std::optional<std::int32_t>& second);

// Walks an a{sv} at the read position, handing each key and the variant's signature to
// `readEntry`, which must consume the variant.
template <class ReadEntry> int forEachEntry(sd_bus_message* message, ReadEntry readEntry) {
    int result = sd_bus_message_enter_container(message, 'a', "{sv}");
    if (result < 0) {
        return result;
    }
    while ((result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        result = sd_bus_message_read_basic(message, 's', &key);
        if (result >= 0) {
            result = sd_bus_message_peek_type(message, nullptr, &contents);
        }
        if (result >= 0) {
            result = readEntry(std::string_view(key), contents);
        }
        if (result >= 0) {
            result = sd_bus_message_exit_container(message);
        }
        if (result < 0) {
            return result;
        }
    }
    if (result < 0) {
        return result;
    }
    return sd_bus_message_exit_container(message);
}

} // namespace zentu::dbus
