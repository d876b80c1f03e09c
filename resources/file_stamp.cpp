/*
 * Stamps a file with the platform's function from the services table when one is installed,
 * otherwise with std::filesystem's size and last-write time.
 */
#include "resources/file_stamp.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/services.h"

namespace orv {

bool StampFile(const std::string& path, FileStamp* stamp) {
    const auto platform_stamp = EngineServices().stampFile;
    // The table is read on every call, so a stampFile installed later is used from the next stamp
    // on.
    return platform_stamp ? platform_stamp(path, stamp) : StampFilePortably(path, stamp);
}

bool StampFilePortably(const std::string& path, FileStamp* stamp) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return false;
    const fs::file_time_type mtime = fs::last_write_time(path, error);
    if (error) return false;
    stamp->size = static_cast<uint64_t>(size);
    stamp->mtime_ns = static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()).count());
    // With identity 0, two portable stamps compare equal on size and time alone.
    stamp->identity = 0;
    return true;
}

}  // namespace orv
