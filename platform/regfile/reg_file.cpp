/*
 * Reads and writes registry editor export text. ParseRegDocument turns the bytes into one string
 * through DecodeRegText: UTF-16LE after its byte order mark becomes UTF-8, and a UTF-8 byte order
 * mark is dropped. It then splits that string into lines and has Parser check the header and sort
 * each later line into the preamble, a section or an entry. Entries keep their raw text, so
 * FormatRegDocument writes comments and values back as they were read, always under a REGEDIT4
 * header whichever header the input had. The remaining functions quote, unquote and convert value
 * data for callers that build or read entries.
 */
#include "platform/regfile/reg_file.h"

namespace orv::platform {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16ByteOrderMark = "\xFF\xFE";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares only the first prefix.size() bytes, with ASCII letters folded, so "DWORD:1" starts with
// "dword:".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && RegNamesEqual(s.substr(0, prefix.size()), prefix);
}

// Splits the text into lines without their line ends, refusing bytes no text file holds.
bool SplitLines(std::string_view text, std::vector<std::string_view>* lines,
                RegParseError* error) {
    size_t start = 0;
    int line = 1;
    // Lines end at \n, and a \r just before it is dropped, so CRLF and LF files split alike. Any
    // other control byte except tab, and DEL as well, fails the whole text with the line it sits
    // on, counted from 1.
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            const size_t end = i > start && text[i - 1] == '\r' ? i - 1 : i;
            lines->push_back(text.substr(start, end - start));
            start = i + 1;
            ++line;
        } else if ((c < 0x20 && c != '\t' && !(c == '\r' && i + 1 < text.size() &&
                                               text[i + 1] == '\n')) ||
                   c == 0x7F) {
            *error = {line, "holds binary data"};
            return false;
        }
    }
    // A last line without a line end is kept; a text ending in \n adds no empty line after it.
    if (start < text.size()) lines->push_back(text.substr(start));
    return true;
}

// Reads a quoted value name at the start of `s`; a backslash takes the next character as it is.
// Returns the length read, or 0 when the closing quote is missing.
size_t ReadQuotedName(std::string_view s, std::string* name) {
    // Starts at 1 to skip the opening quote, which the caller has already checked. Example:
    // "a\"b"=x gives the name a"b and returns 6, the length up to and including the closing quote.
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') return i + 1;
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        *name += s[i];
    }
    return 0;
}

// Hex data ending in a backslash goes on in the next line, which the registry editor indents.
bool ContinuesOnNextLine(std::string_view data) {
    // Only data beginning with hex in any case (hex:, hex(2): and the like) continues, so a string
    // value ending in a backslash does not.
    return StartsWithNoCase(data, "hex") && !data.empty() && data.back() == '\\';
}

class Parser {
public:
    Parser(const std::vector<std::string_view>& lines, RegDocument* document,
           RegParseError* error)
        : lines_(lines), document_(document), error_(error) {}

    // Blank lines before the header are skipped, and the header is compared after trimming blanks.
    // A failure reports that header line, or 0 when the text has no non-blank line.
    bool Run() {
        while (next_ < lines_.size() && Trim(lines_[next_]).empty()) ++next_;
        if (next_ == lines_.size() ||
            (Trim(lines_[next_]) != kHeader && Trim(lines_[next_]) != kVersion5Header)) {
            return Fail(next_ < lines_.size() ? LineNumber(next_) : 0,
                        "does not start with REGEDIT4 or Windows Registry Editor Version 5.00");
        }
        ++next_;
        // ParseLine advances next_ itself, by more than one line when a value continues, so this
        // loop ends once every line has been consumed.
        while (next_ < lines_.size()) {
            if (!ParseLine()) return false;
        }
        return true;
    }

private:
    int LineNumber(size_t index) const { return static_cast<int>(index) + 1; }

    bool Fail(int line, const char* reason) {
        *error_ = {line, reason};
        return false;
    }

    bool ParseLine() {
        const size_t index = next_++;
        const std::string_view raw = lines_[index];
        const std::string_view t = Trim(raw);
        // Blank lines are dropped; FormatRegDocument writes its own blank line before each
        // section.
        if (t.empty()) return true;
        auto& sections = document_->sections;
        // Comments before the first key go to the preamble. Later ones become section entries
        // without isValue set, and they keep the raw, untrimmed line.
        if (t.front() == ';') {
            if (sections.empty()) {
                document_->preamble.emplace_back(raw);
            } else {
                RegEntry comment;
                comment.line = LineNumber(index);
                comment.text = raw;
                sections.back().entries.push_back(std::move(comment));
            }
            return true;
        }
        if (t.front() == '[') {
            // A lone "[" fails here because its last character is '[' and not ']'. The key is the
            // text between the brackets, left untrimmed, so "[]" gives an empty key.
            if (t.back() != ']' || t.size() < 2) return Fail(LineNumber(index), "unclosed key");
            RegSection section;
            section.line = LineNumber(index);
            section.header = raw;
            section.key = t.substr(1, t.size() - 2);
            sections.push_back(std::move(section));
            return true;
        }
        if (t.front() != '"' && t.front() != '@') {
            return Fail(LineNumber(index), "line is not a key, a value or a comment");
        }
        if (sections.empty()) return Fail(LineNumber(index), "value before the first key");
        return ParseValue(index, t);
    }

    bool ParseValue(size_t index, std::string_view t) {
        RegEntry value;
        value.line = LineNumber(index);
        value.isValue = true;
        // For a default value, used = 1 skips the @, so the rest of the line starts right after
        // it.
        size_t used = 1;
        if (t.front() == '"') {
            used = ReadQuotedName(t, &value.name);
            if (used == 0) return Fail(value.line, "value name has no closing quote");
        } else {
            value.name = "@";
        }
        // Blanks around '=' are allowed: @ = dword:1 gives the data dword:1.
        const std::string_view rest = Trim(t.substr(used));
        if (rest.empty() || rest.front() != '=') return Fail(value.line, "value without '='");
        std::string data(Trim(rest.substr(1)));
        // text keeps every raw line, indentation included, so that formatting writes the value
        // back exactly as it was read.
        value.text = lines_[index];
        while (ContinuesOnNextLine(data)) {
            if (next_ == lines_.size() || Trim(lines_[next_]).empty() ||
                !IsBlank(lines_[next_].front())) {
                return Fail(value.line, "value goes on past its last line");
            }
            data.pop_back();
            data += Trim(lines_[next_]);
            value.text += '\n';
            value.text += lines_[next_];
            ++next_;
        }
        value.data = std::move(data);
        document_->sections.back().entries.push_back(std::move(value));
        return true;
    }

    const std::vector<std::string_view>& lines_;
    RegDocument* document_;
    RegParseError* error_;
    size_t next_ = 0;
};

// Returns -1 for any character that is not a hex digit, so callers can refuse it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Encodes one code point in 1 to 4 bytes, chosen by its range; 0xE9 is below 0x800 and gives 0xC3
// 0xA9.
void AppendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | c >> 6);
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | c >> 12);
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | c >> 18);
        *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16LE code units after the byte order mark, as UTF-8.
bool DecodeUtf16(std::string_view units, std::string* text, RegParseError* error) {
    int line = 1;
    // Reads a little-endian pair of bytes, so 0x41 0x00 gives 0x0041.
    auto unit = [units](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(units[i])) |
               static_cast<uint32_t>(static_cast<unsigned char>(units[i + 1])) << 8;
    };
    size_t i = 0;
    // The condition i + 1 < size stops before a lone last byte, which is reported after the loop.
    for (; i + 1 < units.size(); i += 2) {
        uint32_t c = unit(i);
        // A high surrogate needs a low one in the next unit. The two are joined, so 0xD83D
        // followed by 0xDE00 gives 0x1F600, and i skips the extra unit. When fewer than two more
        // bytes remain, low is 0 and the text fails.
        if (c >= 0xD800 && c <= 0xDBFF) {
            const uint32_t low = i + 3 < units.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                *error = {line, "holds a UTF-16 surrogate without its partner"};
                return false;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            *error = {line, "holds a UTF-16 surrogate without its partner"};
            return false;
        }
        // Counts decoded newlines so that an error reports the line it sits on.
        if (c == '\n') ++line;
        AppendUtf8(c, text);
    }
    if (i < units.size()) {
        *error = {line, "ends in half a UTF-16 character"};
        return false;
    }
    return true;
}

}  // namespace

// A null error goes to a local. UTF-16LE is tried first. Any other bytes are copied as they are,
// with a UTF-8 byte order mark removed, and that path never fails.
bool DecodeRegText(std::string_view bytes, std::string* text, RegParseError* error) {
    RegParseError ignored;
    if (!error) error = &ignored;
    text->clear();
    if (bytes.substr(0, kUtf16ByteOrderMark.size()) == kUtf16ByteOrderMark) {
        return DecodeUtf16(bytes.substr(kUtf16ByteOrderMark.size()), text, error);
    }
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    text->assign(bytes);
    return true;
}

// The document is reset first and again after a parse failure, so a caller never gets half a
// document back.
bool ParseRegDocument(std::string_view bytes, RegDocument* document, RegParseError* error) {
    *document = {};
    RegParseError ignored;
    if (!error) error = &ignored;
    std::string text;
    if (!DecodeRegText(bytes, &text, error)) return false;
    std::vector<std::string_view> lines;
    if (!SplitLines(text, &lines, error)) return false;
    if (!Parser(lines, document, error).Run()) {
        *document = {};
        return false;
    }
    return true;
}

// Writes a blank line before each section and one at the end. Entries are written from their
// stored text alone, not rebuilt from name and data.
std::string FormatRegDocument(const RegDocument& document) {
    std::string out(kHeader);
    out += '\n';
    for (const std::string& line : document.preamble) out += line + '\n';
    for (const RegSection& section : document.sections) {
        out += '\n';
        out += section.header;
        out += '\n';
        for (const RegEntry& entry : section.entries) {
            out += entry.text;
            out += '\n';
        }
    }
    out += '\n';
    return out;
}

// Folds only ASCII A to Z, so every other byte, UTF-8 included, must match exactly.
bool RegNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The name is quoted through RegStringData, but data is written exactly as given, so callers pass
// formatted data such as RegDwordData's output. No line number is set.
RegEntry MakeRegValue(std::string_view name, std::string_view data) {
    RegEntry value;
    value.isValue = true;
    value.name = name;
    value.data = data;
    value.text = RegStringData(name) + '=' + std::string(data);
    return value;
}

// Fills the eight zero digits from the right, one per nibble, so 255 gives dword:000000ff and 0
// leaves the template unchanged.
std::string RegDwordData(uint32_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "dword:00000000";
    for (size_t i = out.size(); value != 0; value >>= 4) out[--i] = kDigits[value & 15];
    return out;
}

// Takes one to eight hex digits in either case after a case-insensitive dword:, so dword:ff gives
// 255. Anything else, blanks included, fails and leaves value untouched.
bool ParseRegDwordData(std::string_view data, uint32_t* value) {
    constexpr std::string_view kPrefix = "dword:";
    if (!StartsWithNoCase(data, kPrefix)) return false;
    const std::string_view digits = data.substr(kPrefix.size());
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

// Escapes only backslash and quote, so a"b gives "a\"b".
std::string RegStringData(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool ParseRegStringData(std::string_view data, std::string* text) {
    if (data.size() < 2 || data.front() != '"') return false;
    std::string out;
    for (size_t i = 1; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '"') {
            if (i + 1 != data.size()) return false;  // text after the closing quote
            *text = std::move(out);
            return true;
        }
        if (c == '\\') {
            if (i + 1 == data.size() || (data[i + 1] != '\\' && data[i + 1] != '"')) return false;
            ++i;
        }
        out += data[i];
    }
    return false;  // no closing quote
}

}  // namespace orv::platform
