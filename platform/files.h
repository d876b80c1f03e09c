// Folders and file identity.
#pragma once

#include <cstdint>
#include <string>

namespace orv::platform {

// Creates a folder (and its parents); true if it exists afterwards.
bool MakeDirectories(const std::string& path);
bool IsDirectory(const std::string& path);

// Size, modification time and identity of a file, to notice that a file read earlier has changed.
struct FileStamp {
    uint64_t size = 0;
    int64_t mtime_ns = 0;  // modification time, nanoseconds since the epoch
    uint64_t inode = 0;    // identity of the file, so a replaced file is noticed too
};

// False when `path` is not a regular file that can be examined.
bool StampFile(const std::string& path, FileStamp* stamp);

}  // namespace orv::platform
