// Arbitrary D-Bus values through the reading of the portal's results. The input describes a
// message body: mostly an a{sv} whose keys are the ones the reader looks for (or others) and
// whose variants hold any type, nested containers included; sometimes another body altogether.
// The reader must not crash, must fail cleanly on a body that is not an a{sv}, and must give
// back the strings and numbers the body held under the keys it knows, with their proper types.

#include "capture/wayland/portal/portal_results.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The input read byte by byte; zeros once it is used up.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t next32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | next();
        }
        return value;
    }
    std::string text() {
        std::string out(next() % 24, 'x');
        for (char& c : out) {
            const std::uint8_t b = next();
            c = b == 0 ? '0' : static_cast<char>(b);
        }
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

const char* const knownKeys[] = {"session_handle", "restore_token", "streams",    "devices",
                                 "position",       "size",          "source_type"};
const char* const objectPaths[] = {"/", "/org/freedesktop/portal/desktop/session/1_42/t",
                                   "/a/b_c/D9"};
// Signatures the portal really sends, so the input reaches them without luck.
const char* const portalSignatures[] = {"s", "o", "u", "(ii)", "a(ua{sv})", "a{sv}"};

// A signature for one value, at most `depth` containers deep.
std::string signature(Bytes& bytes, int depth) {
    const std::uint8_t choice = bytes.next();
    const char basic[] = {'s', 'o', 'u', 'i', 'b', 'x', 'd', 'y', 'v'};
    if (depth <= 0 || choice % 4 != 0) {
        if (choice % 3 == 0) {
            return portalSignatures[choice / 3 % std::size(portalSignatures)];
        }
        return std::string(1, basic[choice / 4 % std::size(basic)]);
    }
    switch (choice / 4 % 3) {
    case 0:
        return "a" + signature(bytes, depth - 1);
    case 1:
        return "(" + signature(bytes, depth - 1) + signature(bytes, depth - 1) + ")";
    default:
        return "a{s" + signature(bytes, depth - 1) + "}";
    }
}

// Where the single complete type that begins at `pos` of `types` ends.
std::size_t completeTypeEnd(const std::string& types, std::size_t pos) {
    while (types[pos] == 'a') {
        ++pos;
    }
    if (types[pos] != '(' && types[pos] != '{') {
        return pos + 1;
    }
    int open = 0;
    do {
        const char c = types[pos++];
        open += (c == '(' || c == '{') ? 1 : (c == ')' || c == '}') ? -1 : 0;
    } while (open > 0);
    return pos;
}

// What the body held under the keys the reader turns into values.
struct Expected {
    std::optional<std::string> sessionHandle;
    std::optional<std::string> restoreToken;
    std::optional<std::uint32_t> devices;
};

class BodyWriter {
  public:
    BodyWriter(sd_bus_message* message, Bytes& bytes) : message_(message), bytes_(bytes) {}

    // Appends one value of the type; false when sd-bus refuses it (a string that is not UTF-8).
    bool append(const std::string& type, int depth) {
        int result = 0;
        switch (type[0]) {
        case 's': {
            const std::string text = bytes_.text();
            lastString_ = text;
            result = sd_bus_message_append_basic(message_, 's', text.c_str());
            break;
        }
        case 'o': {
            const char* path = objectPaths[bytes_.next() % std::size(objectPaths)];
            lastString_ = path;
            result = sd_bus_message_append_basic(message_, 'o', path);
            break;
        }
        case 'u': {
            const std::uint32_t value = bytes_.next32();
            lastUint_ = value;
            result = sd_bus_message_append_basic(message_, 'u', &value);
            break;
        }
        case 'i': {
            const auto value = static_cast<std::int32_t>(bytes_.next32());
            result = sd_bus_message_append_basic(message_, 'i', &value);
            break;
        }
        case 'b': {
            const int value = bytes_.next() % 2;
            result = sd_bus_message_append_basic(message_, 'b', &value);
            break;
        }
        case 'x': {
            const std::int64_t value = std::int64_t{bytes_.next32()} << 32 | bytes_.next32();
            result = sd_bus_message_append_basic(message_, 'x', &value);
            break;
        }
        case 'd': {
            const double value = static_cast<double>(static_cast<std::int32_t>(bytes_.next32()));
            result = sd_bus_message_append_basic(message_, 'd', &value);
            break;
        }
        case 'y': {
            const std::uint8_t value = bytes_.next();
            result = sd_bus_message_append_basic(message_, 'y', &value);
            break;
        }
        case 'v':
            return appendVariant(signature(bytes_, depth - 1), depth - 1);
        case 'a':
            return appendArray(type.substr(1), depth);
        case '(':
            return appendStruct(type.substr(1, type.size() - 2), depth);
        default:
            return false;
        }
        return result >= 0;
    }

    // The top-level a{sv}, noting what the reader should find under the keys it knows.
    bool appendResults(Expected& expected) {
        if (openContainer('a', "{sv}") < 0) {
            return false;
        }
        const int entries = bytes_.next() % 8;
        for (int i = 0; i < entries; ++i) {
            const std::string key = entryKey();
            const std::string type = signature(bytes_, 3);
            if (openContainer('e', "sv") < 0 ||
                sd_bus_message_append_basic(message_, 's', key.c_str()) < 0 ||
                !appendVariant(type, 3) || closeContainer() < 0) {
                return false;
            }
            const bool text = type == "s" || type == "o";
            if (key == "session_handle" && text) {
                expected.sessionHandle = lastString_;
            } else if (key == "restore_token" && text) {
                expected.restoreToken = lastString_;
            } else if (key == "devices" && type == "u") {
                expected.devices = lastUint_;
            }
        }
        return closeContainer() >= 0;
    }

    // The deepest nesting of containers the body reached, variants counted.
    int deepestNesting() const { return deepest_; }

  private:
    int openContainer(char type, const char* contents) {
        deepest_ = std::max(deepest_, ++depth_);
        return sd_bus_message_open_container(message_, type, contents);
    }
    int closeContainer() {
        --depth_;
        return sd_bus_message_close_container(message_);
    }

    std::string entryKey() {
        const std::uint8_t choice = bytes_.next();
        if (choice < 200) {
            return knownKeys[choice % std::size(knownKeys)];
        }
        return bytes_.text();
    }

    bool appendVariant(const std::string& type, int depth) {
        return openContainer('v', type.c_str()) >= 0 && append(type, depth) &&
               closeContainer() >= 0;
    }

    bool appendArray(const std::string& element, int depth) {
        if (openContainer('a', element.c_str()) < 0) {
            return false;
        }
        const int count = bytes_.next() % 4;
        for (int i = 0; i < count; ++i) {
            const bool ok =
                element[0] == '{' ? appendEntry(element, depth) : append(element, depth);
            if (!ok) {
                return false;
            }
        }
        return closeContainer() >= 0;
    }

    bool appendEntry(const std::string& entry, int depth) {
        const std::string valueType = entry.substr(2, entry.size() - 3);
        const std::string key = entryKey();
        return openContainer('e', entry.substr(1, entry.size() - 2).c_str()) >= 0 &&
               sd_bus_message_append_basic(message_, 's', key.c_str()) >= 0 &&
               append(valueType, depth) && closeContainer() >= 0;
    }

    bool appendStruct(const std::string& members, int depth) {
        if (openContainer('r', members.c_str()) < 0) {
            return false;
        }
        for (std::size_t pos = 0; pos < members.size();) {
            const std::size_t end = completeTypeEnd(members, pos);
            if (!append(members.substr(pos, end - pos), depth)) {
                return false;
            }
            pos = end;
        }
        return closeContainer() >= 0;
    }

    sd_bus_message* message_;
    Bytes& bytes_;
    std::string lastString_;
    std::uint32_t lastUint_ = 0;
    int depth_ = 0;
    int deepest_ = 0;
};

// D-Bus allows 32 nested arrays and 32 nested structs, 64 containers in all; the bus refuses
// anything deeper, so no such body reaches the portal's reader. sd-bus builds deeper bodies
// (variants nest without limit here), and the reader may then refuse them: cleanly, no crash.
constexpr int busNestingLimit = 64;

// A bus object that can make messages: sd-bus makes them only on a started connection, and one
// end of a socket pair is enough for that; nothing is ever sent.
sd_bus* messageFactory() {
    static sd_bus* bus = [] {
        sd_bus* made = nullptr;
        int ends[2];
        check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        check(sd_bus_new(&made) >= 0 && sd_bus_set_fd(made, ends[0], ends[0]) >= 0 &&
              sd_bus_start(made) >= 0);
        return made;
    }();
    return bus;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048) {
        return 0;
    }
    sd_bus_message* raw = nullptr;
    check(sd_bus_message_new_signal(messageFactory(), &raw, "/", "org.example.Fuzz", "Response") >=
          0);
    const std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> message(
        raw, &sd_bus_message_unref);
    Bytes bytes(data, size);
    BodyWriter writer(message.get(), bytes);
    Expected expected;
    // A body that is not an a{sv} now and then: the reader must refuse it.
    const bool dictionary = bytes.next() % 8 != 0;
    const bool written =
        dictionary ? writer.appendResults(expected) : writer.append(signature(bytes, 3), 3);
    if (!written || sd_bus_message_seal(message.get(), 1, 0) < 0 ||
        sd_bus_message_rewind(message.get(), 1) < 0) {
        return 0;
    }

    const auto results = zentu::portal::readResults(message.get());
    if (!dictionary || writer.deepestNesting() > busNestingLimit) {
        return 0;
    }
    check(results.ok());
    check(results->sessionHandle == expected.sessionHandle);
    check(results->restoreToken == expected.restoreToken);
    check(results->devices == expected.devices);
    return 0;
}
