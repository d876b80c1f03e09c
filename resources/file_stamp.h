// Noticing that a file read earlier has changed: the archive keeps its index of entries while the
// file's stamp stays the same.
//
// How a file is stamped is the operating system's business, so the program puts the best stamp
// its platform offers in the services table at start-up (core/services.h: size, nanosecond
// modification time and file identity on POSIX, so a file replaced by another of the same size
// and time is noticed too). Until then a portable stamp (size and modification time) is used.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

struct FileStamp {
    uint64_t size = 0;
    int64_t mtime_ns = 0;  // modification time in nanoseconds from the clock's own epoch
    uint64_t identity = 0; // which file the path names (an inode number); 0 when unknown

    bool operator==(const FileStamp& o) const {
        return size == o.size && mtime_ns == o.mtime_ns && identity == o.identity;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// Stamps `path` with the services table's stampFile, else with StampFilePortably. False when
// `path` is not a regular file that can be examined.
bool StampFile(const std::string& path, FileStamp* stamp);

// Size and modification time through std::filesystem; identity stays 0.
bool StampFilePortably(const std::string& path, FileStamp* stamp);

}  // namespace orv
