// Text files in the REGEDIT4 (.reg) format, read as a document that can be written back
// unchanged: keys in brackets, each followed by its values ("Name"=dword:0000000a,
// "Name"="text", "Name"=hex:..., @=... for the default value) and comments (";").
// What a registry editor exports as "Windows Registry Editor Version 5.00" (UTF-16LE or UTF-8)
// is read too; it has the same lines under another first line. Writing always gives REGEDIT4.
//
// Parsing keeps every key and value as it was written, so a program can change the values it
// owns and write the rest back untouched. Any bytes are safe to parse: text that is not such a
// file gives an error with its line instead of a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform {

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

// Parses the bytes of a .reg file: LF or CRLF lines, in UTF-8 (or any ASCII-compatible
// encoding) with an optional byte order mark, or in UTF-16LE after its byte order mark. Blank
// lines are not kept. Fails on malformed UTF-16, on control characters other than tab and line
// ends, on a first line other than "REGEDIT4" or "Windows Registry Editor Version 5.00", and on
// any line that is not a key, a value or a comment.
bool ParseRegDocument(std::string_view bytes, RegDocument* document, RegParseError* error);

// The text of the bytes as UTF-8: UTF-16LE after its byte order mark is converted, a UTF-8 byte
// order mark is dropped, anything else is taken as it is. False, with the line of the fault, on
// an odd number of UTF-16 bytes or a surrogate without its partner.
bool DecodeRegText(std::string_view bytes, std::string* text, RegParseError* error);

// The document as REGEDIT4 text with LF line ends: "REGEDIT4", the preamble, then each key after a
// blank line, and a blank line at the end, as the registry editor lays out its exports.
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

}  // namespace orv::platform
