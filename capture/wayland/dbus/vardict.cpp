/*
 * Writes and reads variant values in a{sv} dictionaries. Writing nests array, entry and variant,
 * and stops at the first negative result. Each reader compares the signature first: a match fills
 * the output, another type is skipped. Either way a successful call consumes the whole variant,
 * which lets forEachEntry leave the entry.
 */
#include "capture/wayland/dbus/vardict.h"

#include <string_view>

namespace zentu::dbus {

namespace {

int appendValue(sd_bus_message* message, const std::string& value) {
    return sd_bus_message_append(message, "v", "s", value.c_str());
}
int appendValue(sd_bus_message* message, std::uint32_t value) {
    return sd_bus_message_append(message, "v", "u", value);
}
int appendValue(sd_bus_message* message, bool value) {
    // sd-bus reads a 'b' argument as an int, not as a one-byte bool.
    return sd_bus_message_append(message, "v", "b", static_cast<int>(value));
}

} // namespace

int appendOptions(sd_bus_message* message, const Options& options) {
    int result = sd_bus_message_open_container(message, 'a', "{sv}");
    for (const Option& option : options) {
        // Catches a failure to open the array or to write the previous option; the message is then
        // left with open containers.
        if (result < 0) {
            return result;
        }
        result = sd_bus_message_open_container(message, 'e', "sv");
        if (result >= 0) {
            result = sd_bus_message_append_basic(message, 's', option.key.c_str());
        }
        if (result >= 0) {
            result = std::visit([&](const auto& value) { return appendValue(message, value); },
                                option.value);
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(message);
        }
    }
    // The loop checks only before each option, so the last one's failure, or a failed open with no
    // options, is caught here.
    if (result < 0) {
        return result;
    }
    return sd_bus_message_close_container(message);
}

int readStringVariant(sd_bus_message* message, const char* contents,
                      std::optional<std::string>& out) {
    const char type = contents[0];
    // Exactly one character passes: "s" and "o" are read, "as" and "si" are skipped with `out`
    // untouched.
    if ((type != 's' && type != 'o') || contents[1] != '\0') {
        return sd_bus_message_skip(message, "v");
    }
    const char* text = nullptr;
    const char signature[2] = {type, '\0'};
    int result = sd_bus_message_enter_container(message, 'v', signature);
    if (result >= 0) {
        result = sd_bus_message_read_basic(message, type, &text);
    }
    if (result >= 0) {
        // The text points into the message's own memory, so it is copied to outlive the message.
        out = text;
        result = sd_bus_message_exit_container(message);
    }
    return result;
}

int readUintVariant(sd_bus_message* message, const char* contents,
                    std::optional<std::uint32_t>& out) {
    if (std::string_view(contents) != "u") {
        return sd_bus_message_skip(message, "v");
    }
    std::uint32_t value = 0;
    const int result = sd_bus_message_read(message, "v", "u", &value);
    if (result >= 0) {
        out = value;
    }
    return result;
}

int readPairVariant(sd_bus_message* message, const char* contents,
                    std::optional<std::int32_t>& first, std::optional<std::int32_t>& second) {
    if (std::string_view(contents) != "(ii)") {
        return sd_bus_message_skip(message, "v");
    }
    std::int32_t a = 0;
    std::int32_t b = 0;
    const int result = sd_bus_message_read(message, "v", "(ii)", &a, &b);
    // Both halves are set together or not at all: (1920, 1080) gives first 1920 and second 1080.
    if (result >= 0) {
        first = a;
        second = b;
    }
    return result;
}

} // namespace zentu::dbus
