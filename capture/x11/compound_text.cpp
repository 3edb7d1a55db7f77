#include "capture/x11/compound_text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <string>
#include <utility>

namespace zentu::x11 {

namespace {

constexpr char escape = 0x1b;
// The one-byte Control Sequence Introducer, used only for direction marks.
constexpr unsigned char controlSequence = 0x9b;

// Where the bytes of one character set go: into iconv under this encoding's name, after their
// high bit is set (GL bytes of a set that iconv knows in its GR form, as EUC does), with this
// prefix before each character. UTF-8 (and ASCII, a part of it) is taken as it is; an empty name
// is a set this program cannot convert, whose characters are left out.
struct Charset {
    explicit Charset(std::string name, int width = 1, bool highBit = false, std::string before = {})
        : encoding(std::move(name)), bytesPerChar(width), setHighBit(highBit),
          prefix(std::move(before)) {}

    std::string encoding;
    int bytesPerChar = 1;
    bool setHighBit = false;
    std::string prefix;

    bool operator==(const Charset&) const = default;
};

const Charset utf8{"UTF-8"};
const Charset ascii{"UTF-8"};
const Charset latin1{"ISO-8859-1"};

// ESC - F: a 96-character set into GR (the right half of an ISO 8859 part).
std::optional<Charset> rightHalf(char final) {
    switch (final) {
    case 'A':
        return Charset{"ISO-8859-1"};
    case 'B':
        return Charset{"ISO-8859-2"};
    case 'C':
        return Charset{"ISO-8859-3"};
    case 'D':
        return Charset{"ISO-8859-4"};
    case 'F':
        return Charset{"ISO-8859-7"};
    case 'G':
        return Charset{"ISO-8859-6"};
    case 'H':
        return Charset{"ISO-8859-8"};
    case 'L':
        return Charset{"ISO-8859-5"};
    case 'M':
        return Charset{"ISO-8859-9"};
    case 'T':
        return Charset{"TIS-620"};
    case 'V':
        return Charset{"ISO-8859-10"};
    case 'Y':
        return Charset{"ISO-8859-13"};
    case '_':
        return Charset{"ISO-8859-14"};
    case 'b':
        return Charset{"ISO-8859-15"};
    case 'f':
        return Charset{"ISO-8859-16"};
    default:
        return std::nullopt;
    }
}

// ESC $ ( F or ESC $ ) F: a 94x94 set, converted through the EUC form that holds it.
std::optional<Charset> doubleByte(char final, bool intoLeft) {
    switch (final) {
    case 'A':
        return Charset{"EUC-CN", 2, intoLeft};
    case 'B':
        return Charset{"EUC-JP", 2, intoLeft};
    case 'C':
        return Charset{"EUC-KR", 2, intoLeft};
    case 'D':
        return Charset{"EUC-JP", 2, intoLeft, "\x8f"};
    default:
        return std::nullopt;
    }
}

// ESC ( F or ESC ) F: a 94-character set.
std::optional<Charset> singleByte(char final, bool intoLeft) {
    switch (final) {
    case 'B':
        return ascii;
    case 'J':
        return Charset{"JIS_X0201", 1, false};
    case 'I':
        return Charset{"JIS_X0201", 1, intoLeft};
    default:
        return std::nullopt;
    }
}

// The charset an extended segment names ("big5-0", "iso10646-1" ...), where iconv knows it.
std::optional<Charset> namedCharset(std::string_view name, char octets) {
    std::string lower;
    for (const char c : name) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (lower == "iso10646-1") {
        return Charset{octets == '2' ? "UCS-2BE" : "UCS-4BE", octets == '2' ? 2 : 4};
    }
    if (lower == "big5-0") {
        return Charset{"BIG5", 2};
    }
    if (lower == "gbk-0") {
        return Charset{"GBK", 2};
    }
    if (lower.starts_with("iso8859-")) {
        return Charset{"ISO-8859-" + lower.substr(8)};
    }
    return std::nullopt;
}

// One iconv conversion, closed when it goes.
class Converter {
  public:
    explicit Converter(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (valid()) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

  private:
    iconv_t handle_;
};

// Appends `bytes` of `charset` to `out` as UTF-8; what iconv cannot convert is skipped.
void appendConverted(std::string& out, const Charset& charset, const std::string& bytes) {
    if (bytes.empty() || charset.encoding.empty()) {
        return;
    }
    if (charset.encoding == "UTF-8") {
        out += bytes;
        return;
    }
    const Converter converter(charset.encoding);
    if (!converter.valid()) {
        return;
    }
    std::string input = bytes;
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string output(input.size() * 4 + 8, '\0');
    char* outAt = output.data();
    std::size_t outLeft = output.size();
    while (inLeft > 0) {
        if (iconv(converter.get(), &in, &inLeft, &outAt, &outLeft) !=
            static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            break;
        }
        // Skip one character the set does not hold (or a truncated one at the end).
        const std::size_t skip = std::min<std::size_t>(
            inLeft, charset.prefix.size() + static_cast<std::size_t>(charset.bytesPerChar));
        in += skip;
        inLeft -= skip;
    }
    out.append(output.data(), static_cast<std::size_t>(outAt - output.data()));
}

// Reads compound text from start to end: escape sequences switch the character sets of the two
// halves, and the bytes between them are gathered in runs of one set, each converted at once.
class CompoundTextDecoder {
  public:
    explicit CompoundTextDecoder(std::string_view text) : text_(text) {}

    std::string decode() {
        while (at_ < text_.size()) {
            const auto byte = static_cast<unsigned char>(text_[at_]);
            if (byte == static_cast<unsigned char>(escape)) {
                if (!readEscape()) {
                    break;
                }
            } else if (byte == controlSequence) {
                skipDirectionMark();
            } else {
                readCharacter(byte);
            }
        }
        flush();
        return std::move(out_);
    }

  private:
    // After ESC: a UTF-8 segment, an extended segment or a designation; false when the text ends
    // inside it.
    bool readEscape() {
        const std::string_view rest = text_.substr(at_ + 1);
        if (rest.starts_with("%G")) {
            readUtf8Segment();
            return true;
        }
        if (rest.size() >= 5 && rest[0] == '%' && rest[1] == '/' && rest[2] >= '0' &&
            rest[2] <= '4') {
            readExtendedSegment(rest);
            return true;
        }
        return readDesignation();
    }

    // ESC % G: UTF-8 up to ESC % @ (or the end).
    void readUtf8Segment() {
        const std::size_t end = text_.find("\x1b%@", at_ + 3);
        take(utf8, text_.substr(at_ + 3, end == std::string_view::npos ? std::string_view::npos
                                                                       : end - at_ - 3));
        at_ = end == std::string_view::npos ? text_.size() : end + 3;
    }

    // ESC % / F M L, then M L bytes holding "name STX data".
    void readExtendedSegment(std::string_view rest) {
        const std::size_t length = (static_cast<unsigned char>(rest[3]) & 0x7f) * 128u +
                                   (static_cast<unsigned char>(rest[4]) & 0x7f);
        const std::string_view segment = text_.substr(at_ + 6, length);
        const std::size_t stx = segment.find('\x02');
        if (stx != std::string_view::npos) {
            if (const std::optional<Charset> named =
                    namedCharset(segment.substr(0, stx), rest[2])) {
                take(*named, segment.substr(stx + 1));
            }
        }
        at_ += 6 + segment.size();
    }

    // A designation: intermediates (0x20-0x2F) then a final byte naming the set for one half.
    bool readDesignation() {
        std::size_t end = at_ + 1;
        while (end < text_.size() && text_[end] >= 0x20 && text_[end] <= 0x2f) {
            ++end;
        }
        if (end >= text_.size()) {
            return false;
        }
        const std::string_view intermediates = text_.substr(at_ + 1, end - at_ - 1);
        const char final = text_[end];
        std::optional<Charset> designated;
        bool intoLeft = false;
        if (intermediates == "(" || intermediates == ")") {
            intoLeft = intermediates == "(";
            designated = singleByte(final, intoLeft);
        } else if (intermediates == "-") {
            designated = rightHalf(final);
        } else if (intermediates == "$(" || intermediates == "$)") {
            intoLeft = intermediates == "$(";
            designated = doubleByte(final, intoLeft);
        }
        // A set this program cannot convert still takes the half it names: its bytes are then
        // left out rather than read as another set's.
        const Charset unknown{"", designated ? designated->bytesPerChar : 1};
        (intoLeft ? left_ : right_) = designated.value_or(unknown);
        at_ = end + 1;
        return true;
    }

    // Direction marks: CSI, then parameters, then ']'.
    void skipDirectionMark() {
        const std::size_t end = text_.find(']', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
    }

    // One character of the half its first byte lies in; of the controls only tab and newline.
    void readCharacter(unsigned char byte) {
        if (byte < 0x20 || (byte >= 0x7f && byte < 0xa0)) {
            if (byte == '\t' || byte == '\n') {
                take(ascii, text_.substr(at_, 1));
            }
            ++at_;
            return;
        }
        const Charset& charset = byte >= 0xa0 ? right_ : left_;
        const std::size_t width = static_cast<std::size_t>(charset.bytesPerChar);
        take(charset, text_.substr(at_, width));
        at_ += width;
    }

    void take(const Charset& charset, std::string_view bytes) {
        if (runCharset_ != charset) {
            flush();
            runCharset_ = charset;
        }
        run_ += charset.prefix;
        for (const char byte : bytes) {
            run_ += charset.setHighBit ? static_cast<char>(byte | 0x80) : byte;
        }
    }

    void flush() {
        if (runCharset_) {
            appendConverted(out_, *runCharset_, run_);
        }
        run_.clear();
        runCharset_.reset();
    }

    const std::string_view text_;
    std::size_t at_ = 0;
    Charset left_ = ascii;
    Charset right_ = latin1;
    // The run of bytes waiting for conversion, all of one charset.
    std::optional<Charset> runCharset_;
    std::string run_;
    std::string out_;
};

} // namespace

std::string compoundTextToUtf8(std::string_view text) {
    return CompoundTextDecoder(text).decode();
}

} // namespace zentu::x11
