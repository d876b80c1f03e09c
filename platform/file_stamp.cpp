/*
 * Fills a FileStamp with a regular file's size, nanosecond modification time and inode; a failed
 * stat or non-regular path returns false untouched.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace orv::platform {

bool StampFile(const std::string& path, FileStamp* stamp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp->size = static_cast<uint64_t>(st.st_size);
    stamp->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp->inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

}  // namespace orv::platform
