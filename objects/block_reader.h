// The block protocol of object description files: after a type line, a kind's parser skips to a
// "begin" line and reads block lines up to an "end" line. The reader works on the file being
// read and reports every problem as a warning naming that file and its current line.
#pragma once

#include <cstddef>
#include <memory>

#include "core/portable.h"
#include "resources/memfile.h"

namespace orv {

// True when `line` begins with `keyword` (case-sensitive, over the keyword's own length, so a
// keyword also matches a longer word that begins with it).
bool StartsWith(const char* line, const char* keyword);

// True when MemFile::ReadLine returned `line_ended` and `line` because the data had run out.
// A file that never says what ends it would otherwise be read past its end forever.
bool AtEndOfData(bool line_ended, const char* line);

class BlockReader {
  public:
    explicit BlockReader(MemFile& file) : file_(file) {}

    // Reads lines until one begins with "begin"; false (with a warning) if the data ends first.
    bool ReadToBegin(char* line);

    // Reads the next block line into `line`; false (with a warning naming the entry) when the
    // data ends before the block's "end" line. The parsers stop reading and keep what they have.
    bool ReadBlockLine(char* line);

    // Warns about the current line of the file.
    void Warn(const char* format, ...) const ORV_PRINTF_FORMAT(2, 3);

    // Copies `word` into a fixed field of `size` bytes; a longer word is cut to fit with a
    // warning about the current line.
    void CopyName(char* field, size_t size, const char* word, const char* what) const;

    // Takes the object name from a begin line: "begin NAME" when the line is longer than
    // "begin".
    void NameFromBeginLine(const char* line, char* name, size_t size) const;

    // Runs the block protocol every parser shares: skip to "begin", then hand every following
    // line, the "end" line included, to `on_line`, and stop after the "end" line or at the end
    // of data (a block cut short keeps what it read). `on_begin` sees the begin line first
    // (sphere and mesh take their name from it). `on_line` may read further lines into the
    // buffer it is given (the flare's lens sub-lines); the block ends when the buffer then holds
    // an "end" line. Returns false when the data ended before any "begin" line: there is no
    // object to keep.
    template <class OnBegin, class OnLine>
    bool ReadBlock(OnBegin on_begin, OnLine on_line) {
        char line[kLineBufferSize];
        if (!ReadToBegin(line)) return false;
        on_begin(static_cast<const char*>(line));
        while (!StartsWith(line, "end")) {
            if (!ReadBlockLine(line)) break;
            on_line(line);
        }
        return true;
    }

    // Creates an object of kind T and reads its block: `on_begin(object, line)` sees the begin
    // line, `on_line(object, line)` every later line. Returns the object, or null when the data
    // held no "begin" line (there is nothing to keep).
    template <class T, class OnBegin, class OnLine>
    std::unique_ptr<T> ReadObject(OnBegin on_begin, OnLine on_line) {
        auto object = std::make_unique<T>();
        T& o = *object;
        if (!ReadBlock([&](const char* line) { on_begin(o, line); },
                       [&](char* line) { on_line(o, line); }))
            return nullptr;
        return object;
    }

  private:
    MemFile& file_;
};

}  // namespace orv
