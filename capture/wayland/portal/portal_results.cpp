/*
 * Turns the a{sv} of a portal reply into a PortalResults value. The walk over the outer dictionary
 * hands each known key to a typed reader and skips the rest, and the streams entry nests a second
 * walk over each stream's own properties. All reads advance one shared position in the message, so
 * a reader has to consume its whole value before the next key can be read.
 */
#include "capture/wayland/portal/portal_results.h"

#include "capture/wayland/dbus/bus_error.h"
#include "capture/wayland/dbus/vardict.h"

#include <string_view>

namespace zentu::portal {

namespace {

using dbus::forEachEntry;
using dbus::readPairVariant;
using dbus::readStringVariant;
using dbus::readUintVariant;

// Every read below returns the sd-bus result; this turns the first failure into the error value.
Error readError(int result) {
    return dbus::errnoError("cannot read the portal's results", result);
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
            // A source type the read leaves unset becomes 0, the field's default, so it looks the
            // same as a missing key.
            stream.sourceType = type.value_or(0);
            return result;
        }
        return sd_bus_message_skip(message, "v");
    });
}

int readStreams(sd_bus_message* message, const char* contents, std::vector<GrantedStream>& out) {
    // A value of another signature is skipped whole, which leaves the stream list empty instead of
    // failing the reply.
    if (std::string_view(contents) != "a(ua{sv})") {
        return sd_bus_message_skip(message, "v");
    }
    int result = sd_bus_message_enter_container(message, 'v', "a(ua{sv})");
    if (result >= 0) {
        result = sd_bus_message_enter_container(message, 'a', "(ua{sv})");
    }
    // Entering a struct gives a positive result while one is left, 0 at the end of the array and a
    // negative errno on failure, so both of the latter end the loop and only the failure skips the
    // exits below.
    while (result >= 0 && (result = sd_bus_message_enter_container(message, 'r', "ua{sv}")) > 0) {
        GrantedStream stream;
        result = sd_bus_message_read_basic(message, 'u', &stream.nodeId);
        if (result >= 0) {
            result = readStreamProperties(message, stream);
        }
        if (result >= 0) {
            result = sd_bus_message_exit_container(message);
        }
        // This also runs after a failed read; the negative result then ends the loop and is
        // returned, so the half-filled entry counts for nothing.
        out.push_back(stream);
    }
    // Containers close from the inside out: first the array, then the variant around it.
    if (result >= 0) {
        result = sd_bus_message_exit_container(message);
    }
    if (result >= 0) {
        result = sd_bus_message_exit_container(message);
    }
    return result;
}

} // namespace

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
