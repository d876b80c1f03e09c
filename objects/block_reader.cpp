/*
 * Implements the shared block-reading steps: keyword prefix tests, the end-of-data check that ends
 * every read loop, skipping to a begin line, reading block lines, and warnings stamped with the
 * file name and current line. Overlong names are cut to their field size with a warning rather
 * than rejected.
 */
#include "objects/block_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/diagnostics.h"

namespace orv {

bool StartsWith(const char* line, const char* keyword) {
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

bool AtEndOfData(bool line_ended, const char* line) {
    // Only an empty read without a line ending marks the end; a blank line that did end keeps the
    // loops going.
    return !line_ended && line[0] == '\0';
}

void BlockReader::Warn(const char* format, ...) const {
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passing the formatted text through "%s" keeps any percent sign in it from being read again
    // as a directive.
    orv::Warn(file_.name(), file_.line_number(), "%s", text);
}

bool BlockReader::ReadToBegin(char* line) {
    for (;;) {
        const bool ended = file_.ReadLine(line);
        if (StartsWith(line, "begin")) return true;
        if (AtEndOfData(ended, line)) {
            Warn("data ends before the object's \"begin\" line; object dropped");
            return false;
        }
    }
}

bool BlockReader::ReadBlockLine(char* line) {
    const bool ended = file_.ReadLine(line);
    if (AtEndOfData(ended, line)) {
        Warn("data ends before the block's \"end\" line; keeping what was read");
        return false;
    }
    return true;
}

void BlockReader::CopyName(char* field, size_t size, const char* word, const char* what) const {
    const size_t n = std::strlen(word);
    if (n >= size) {
        Warn("%s \"%s\" is longer than %zu characters; cut to fit", what, word, size - 1);
    }
    std::snprintf(field, size, "%s", word);
}

void BlockReader::NameFromBeginLine(const char* line, char* name, size_t size) const {
    if (std::strlen(line) <= 5) return;
    char word[kLineBufferSize];
    if (std::sscanf(line, "begin %127s", word) == 1) CopyName(name, size, word, "object name");
}

}  // namespace orv
