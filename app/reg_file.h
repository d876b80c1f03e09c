// Text files in the REGEDIT4 (.reg) format, read as a document that can be written back
// unchanged: keys in brackets, each followed by its values ("Name"=dword:0000000a,
// "Name"="text", "Name"=hex:..., @=... for the default value) and comments (";").
//
// Parsing keeps every key and value as it was written, so a program can change the values it
// owns and write the rest back untouched. Any bytes are safe to parse: text that is not such a
// file gives an error with its line instead of a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A value or a comment of a key.
struct RegEntry {
    int line = 0;          // first line in the file, 1-based; 0 for entries made by the program
    std::string text;      // the entry as written; more than one line for continued hex data
    bool isValue = false;  // false: a comment
    std::string name;      // the value's name, unescaped; "@" for the default value
    std::string data;      // the text after '=', trimmed, with continued lines joined
};

struct RegSection {
    int line = 0;
    std::string header;  // the line as written, e.g. "[HKEY_CURRENT_USER\Software\X]"
    std::string key;     // the text between the brackets
    std::vector<RegEntry> entries;
};

struct RegDocument {
    std::vector<std::string> preamble;  // comments between the "REGEDIT4" line and the first key
    std::vector<RegSection> sections;
};

struct RegParseError {
    int line = 0;  // 0 when the fault is not on one line
    std::string reason;
};

// Parses REGEDIT4 text (LF or CRLF lines, an optional UTF-8 byte order mark). Blank lines are
// not kept. Fails on control characters other than tab and line ends, on a first line other
// than "REGEDIT4", and on any line that is not a key, a value or a comment.
bool ParseRegDocument(std::string_view text, RegDocument* document, RegParseError* error);

// The document as text with LF line ends: "REGEDIT4", the preamble, then each key after a blank
// line, and a blank line at the end, as the registry editor lays out its exports.
std::string FormatRegDocument(const RegDocument& document);

// Registry names compare without regard to ASCII case.
bool RegNamesEqual(std::string_view a, std::string_view b);

// A new value entry: "name"=data.
RegEntry MakeRegValue(std::string_view name, std::string_view data);

// dword:0000000a. Reading also takes fewer than 8 hex digits and either case.
std::string RegDwordData(uint32_t value);
bool ParseRegDwordData(std::string_view data, uint32_t* value);

// "text", with \ and " escaped by a backslash. Reading fails on any other escape.
std::string RegStringData(std::string_view text);
bool ParseRegStringData(std::string_view data, std::string* text);

}  // namespace orv
