#include "capture/x11/properties.h"

#include "capture/x11/compound_text.h"

namespace zentu::x11 {

namespace {

// The value bytes of a format-8 property, none when the reply is not that.
std::optional<std::string> bytesOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply);
    if (length < 0) {
        return std::nullopt;
    }
    const char* data = static_cast<const char*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    return std::string(data, static_cast<std::size_t>(length));
}

} // namespace

std::string latin1ToUtf8(const std::string& latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char byte : latin1) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            utf8.push_back(byte);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (code >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

std::optional<std::string> propertyText(const xcb_get_property_reply_t* reply, xcb_atom_t utf8Type,
                                        xcb_atom_t compoundTextType) {
    std::optional<std::string> bytes = bytesOf(reply);
    if (!bytes) {
        return std::nullopt;
    }
    while (!bytes->empty() && bytes->back() == '\0') {
        bytes->pop_back();
    }
    if (utf8Type != XCB_ATOM_NONE && reply->type == utf8Type) {
        return bytes;
    }
    if (reply->type == XCB_ATOM_STRING) {
        return latin1ToUtf8(*bytes);
    }
    if (compoundTextType != XCB_ATOM_NONE && reply->type == compoundTextType) {
        return compoundTextToUtf8(*bytes);
    }
    return std::nullopt;
}

std::vector<std::uint32_t> propertyValues(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (!reply || reply->format != 32 || reply->type != type) {
        return {};
    }
    const int length = xcb_get_property_value_length(reply);
    if (length <= 0) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    return std::vector<std::uint32_t>(values, values + length / 4);
}

std::optional<std::pair<std::string, std::string>>
wmClassInstanceAndClass(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type != XCB_ATOM_STRING) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = bytesOf(reply);
    if (!bytes) {
        return std::nullopt;
    }
    const std::size_t firstEnd = bytes->find('\0');
    if (firstEnd == std::string::npos) {
        return std::nullopt;
    }
    std::string instance = bytes->substr(0, firstEnd);
    std::string rest = bytes->substr(firstEnd + 1);
    if (const std::size_t secondEnd = rest.find('\0'); secondEnd != std::string::npos) {
        rest.resize(secondEnd);
    }
    return std::make_pair(latin1ToUtf8(instance), latin1ToUtf8(rest));
}

} // namespace zentu::x11
