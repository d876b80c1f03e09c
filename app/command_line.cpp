#include "app/command_line.h"

#include <limits>

namespace orv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipModuleName(const char* p) {
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ') ++p;
        if (*p == ' ') ++p;
    }
    return p;
}

// The window number after "/c" or "/p": the first run of digits anywhere after the switch
// letter, read as a decimal number. A number too large for a window id names no window and
// reads as 0, the same as no number at all.
int32_t ReadWindowNumber(const char* p) {
    while (*p && !IsDigit(*p)) ++p;
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > std::numeric_limits<int32_t>::max()) return 0;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

RunMode SaverApp::ParseCommandLine(const char* commandLine) {
    parentWindow = 0;
    const char* p = SkipModuleName(commandLine ? commandLine : "");
    while (*p && *p != '/' && *p != '-') ++p;
    if (!*p) return RunMode::Configure;
    switch (p[1]) {
        case 'C':
        case 'c':
            parentWindow = ReadWindowNumber(p + 2);
            return RunMode::Configure;
        case 'P':
        case 'p':
            parentWindow = ReadWindowNumber(p + 2);
            return RunMode::Preview;
        case 'T':
        case 't':
            return RunMode::Test;
        default:
            return RunMode::Saver;
    }
}

std::string JoinCommandLine(int argc, const char* const* argv) {
    if (argc < 1 || !argv) return "";
    // The module name is only skipped, never used, so a double quote in it (which a quoted name
    // cannot hold) is dropped rather than let the rest of the name read as a switch.
    std::string module;
    for (const char* p = argv[0] ? argv[0] : ""; *p; ++p) {
        if (*p != '"') module += *p;
    }
    std::string line = module.find(' ') == std::string::npos ? module : '"' + module + '"';
    for (int i = 1; i < argc; ++i) {
        line += ' ';
        if (argv[i]) line += argv[i];
    }
    return line;
}

}  // namespace orv
