// Folders, file identity and safe file replacement.
#pragma once

#include <cstdint>
#include <string>

namespace orv::platform {

// Creates a folder (and its parents); true if it exists afterwards.
bool MakeDirectories(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// Makes `path` the working directory; false when it cannot.
bool ChangeDirectory(const std::string& path);

// Size, modification time and identity of a file, to notice that a file read earlier has changed.
struct FileStamp {
    uint64_t size = 0;
    int64_t mtime_ns = 0;  // modification time, nanoseconds since the epoch
    uint64_t inode = 0;    // identity of the file, so a replaced file is noticed too
};

// False when `path` is not a regular file that can be examined.
bool StampFile(const std::string& path, FileStamp* stamp);

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames it over `path`, so
// a crash or a full disk leaves either the old file or the new one, never a truncated one. The
// folder must exist. An existing file keeps its permissions; when `path` is a symbolic link the
// file it points to is replaced and the link stays. On failure `path` is untouched, no
// temporary file is left, and `error` says what failed.
bool AtomicWriteFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace orv::platform
