/*
 * Translates between C++ values and the a{sv} dictionaries in sd-bus messages. appendOptions
 * writes a list of options, and the alternative each one holds decides its D-Bus type. readResults
 * goes the other way: forEachEntry walks the dictionary and a callback picks a reader by key, with
 * a nested walk for the properties of each stream. The readers share the message's single read
 * position, so one that succeeds must leave it just after its value. Negative sd-bus results
 * travel up unchanged until readResults turns them into an Error.
 */
#include "capture/wayland/portal/vardict.h"

#include "capture/wayland/portal/portal_error.h"

#include <string_view>

namespace zentu::portal {

namespace {

// The first type string makes a variant and the second names what it holds. The text ends at its
// first NUL, since c_str() is all that sd-bus gets.
int appendValue(sd_bus_message* message, const std::string& value) {
    return sd_bus_message_append(message, "v", "s", value.c_str());
}
int appendValue(sd_bus_message* message, std::uint32_t value) {
    return sd_bus_message_append(message, "v", "u", value);
}
// sd-bus takes a D-Bus boolean as an int among its variable arguments, hence the cast.
int appendValue(sd_bus_message* message, bool value) {
    return sd_bus_message_append(message, "v", "b", static_cast<int>(value));
}

// Every read below returns the sd-bus result; this turns the first failure into the error value.
Error readError(int result) {
    return errnoError("cannot read the portal's results", result);
}

// Reads a variant holding a string or an object path (portals differ in which they send).
int readStringVariant(sd_bus_message* message, const char* contents,
                      std::optional<std::string>& out) {
    const char type = contents[0];
    // Only a lone 's' or 'o' passes; a list of strings, "as", is skipped. Skipping leaves `out`
    // untouched and counts as success, so an unexpected type reads like an absent key.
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
        // `text` points into the message; copying it into the string lets the result outlive the
        // message.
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
    // Read into locals first, so that the two outputs are set together or, on failure, not at all.
    std::int32_t a = 0;
    std::int32_t b = 0;
    const int result = sd_bus_message_read(message, "v", "(ii)", &a, &b);
    if (result >= 0) {
        first = a;
        second = b;
    }
    return result;
}

// Walks an a{sv} at the read position, handing each key and the variant's signature to
// `readEntry`, which must consume the variant.
template <class ReadEntry> int forEachEntry(sd_bus_message* message, ReadEntry readEntry) {
    int result = sd_bus_message_enter_container(message, 'a', "{sv}");
    if (result < 0) {
        return result;
    }
    // Entering gives a positive number for an entry, 0 at the end of the array and a negative
    // errno on failure, so the loop ends for two reasons and the check after it tells them apart.
    while ((result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        result = sd_bus_message_read_basic(message, 's', &key);
        if (result >= 0) {
            // For a variant, peeking yields the signature of its contents without moving the read
            // position: one holding a uint32 gives "u".
            result = sd_bus_message_peek_type(message, nullptr, &contents);
        }
        if (result >= 0) {
            result = readEntry(std::string_view(key), contents);
        }
        if (result >= 0) {
            // Leaving an entry fails unless it was read to its end, which is why `readEntry` has
            // to consume the variant even for a key it ignores.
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

int readStreamProperties(sd_bus_message* message, GrantedStream& stream) {
    return forEachEntry(message, [&](std::string_view key, const char* contents) {
        if (key == "position") {
            return readPairVariant(message, contents, stream.x, stream.y);
        }
        if (key == "size") {
            return readPairVariant(message, contents, stream.width, stream.height);
        }
        if (key == "source_type") {
            std::optional<std::uint32_t> type;
            const int result = readUintVariant(message, contents, type);
            // A source_type of another type was skipped and leaves `type` empty, which gives 0,
            // the value a stream starts with.
            stream.sourceType = type.value_or(0);
            return result;
        }
        return sd_bus_message_skip(message, "v");
    });
}

int readStreams(sd_bus_message* message, const char* contents, std::vector<GrantedStream>& out) {
    if (std::string_view(contents) != "a(ua{sv})") {
        return sd_bus_message_skip(message, "v");
    }
    // Three levels are entered in turn: the variant, its array, and one struct per stream. They
    // are left in the reverse order.
    int result = sd_bus_message_enter_container(message, 'v', "a(ua{sv})");
    if (result >= 0) {
        result = sd_bus_message_enter_container(message, 'a', "(ua{sv})");
    }
    while (result >= 0 && (result = sd_bus_message_enter_container(message, 'r', "ua{sv}")) > 0) {
        GrantedStream stream;
        result = sd_bus_message_read_basic(message, 'u', &stream.nodeId);
        if (result >= 0) {
            result = readStreamProperties(message, stream);
        }
        if (result >= 0) {
            result = sd_bus_message_exit_container(message);
        }
        // A stream whose read failed is appended too, but the negative result ends the loop and
        // readResults then returns an error instead of the list.
        out.push_back(stream);
    }
    if (result >= 0) {
        result = sd_bus_message_exit_container(message);
    }
    if (result >= 0) {
        result = sd_bus_message_exit_container(message);
    }
    return result;
}

} // namespace

int appendOptions(sd_bus_message* message, const Options& options) {
    int result = sd_bus_message_open_container(message, 'a', "{sv}");
    for (const Option& option : options) {
        // Checks the opening of the array on the first pass and the previous option on later ones.
        // With no options the loop does not run and an empty array is written.
        if (result < 0) {
            return result;
        }
        result = sd_bus_message_open_container(message, 'e', "sv");
        if (result >= 0) {
            result = sd_bus_message_append_basic(message, 's', option.key.c_str());
        }
        if (result >= 0) {
            // The alternative held selects the appendValue overload: a std::uint32_t is written as
            // a variant of "u", true as one of "b".
            result = std::visit([&](const auto& value) { return appendValue(message, value); },
                                option.value);
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(message);
        }
    }
    if (result < 0) {
        return result;
    }
    return sd_bus_message_close_container(message);
}

// The readers fill `results` by reference during the walk, and it is handed out only if the whole
// dictionary was read. A key that is absent leaves its optional, or the stream list, empty.
Result<PortalResults> readResults(sd_bus_message* message) {
    PortalResults results;
    const int result = forEachEntry(message, [&](std::string_view key, const char* contents) {
        if (key == "session_handle") {
            return readStringVariant(message, contents, results.sessionHandle);
        }
        if (key == "restore_token") {
            return readStringVariant(message, contents, results.restoreToken);
        }
        if (key == "streams") {
            return readStreams(message, contents, results.streams);
        }
        if (key == "devices") {
            return readUintVariant(message, contents, results.devices);
        }
        return sd_bus_message_skip(message, "v");
    });
    if (result < 0) {
        return readError(result);
    }
    return results;
}

} // namespace zentu::portal
