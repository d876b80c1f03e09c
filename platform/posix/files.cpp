/*
 * File system helpers built on POSIX calls: type tests, recursive directory creation, change
 * stamps and a whole-file replace. AtomicWriteFile writes to a fresh temporary beside the final
 * target of any symbolic link, copies the old permission bits, syncs it, then renames it over the
 * target, so readers see either the old bytes or the new ones. On any failure the temporary is
 * removed and the reason, with strerror text, goes to error when one is given.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace orv::platform {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ChangeDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

bool MakeDirectories(const std::string& path) {
    // An empty path gives false; a path that is already a directory gives true with nothing made.
    if (path.empty() || IsDirectory(path)) return !path.empty();
    const size_t slash = path.find_last_of('/');
    // Parents are made first, recursively, and their results are ignored because the final mkdir
    // reports any failure. For "/a/b" this makes "/a" and then "/a/b"; a slash at index 0 stops at
    // the root.
    if (slash != std::string::npos && slash > 0) MakeDirectories(path.substr(0, slash));
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectory(path));
}

bool StampFile(const std::string& path, FileStamp* stamp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp->size = static_cast<uint64_t>(st.st_size);
    // Seconds and nanoseconds combine into nanoseconds since the epoch: 2 s and 5 ns give
    // 2000000005.
    stamp->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp->inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

namespace {

std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The file a symbolic link finally names, so that replacing it keeps the link.
std::string ResolveLink(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the write, so it is retried; zero bytes written counts as failure,
        // so the loop cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the file is in place
// by then, so that is not a failure.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool AtomicWriteFile(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string target = ResolveLink(path);
    std::string temp_name = target + ".tmp-XXXXXX";
    std::vector<char> temp(temp_name.begin(), temp_name.end());
    temp.push_back('\0');
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        if (error) *error = Reason("cannot create a file beside", target);
        return false;
    }
    // mkstemp replaced the six X's in the buffer in place; the real name is kept for messages,
    // unlink and rename.
    temp_name = temp.data();

    struct stat old {};
    // Only an existing target's permission bits are carried over; a new file keeps the mode
    // mkstemp gave it.
    if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);

    std::string failure;
    if (!WriteAll(fd, bytes)) {
        failure = Reason("cannot write", temp_name);
    } else if (fsync(fd) != 0) {
        failure = Reason("cannot flush", temp_name);
    }
    // close can report a deferred write error, but a reason recorded earlier is kept.
    if (close(fd) != 0 && failure.empty()) failure = Reason("cannot close", temp_name);
    if (failure.empty() && rename(temp_name.c_str(), target.c_str()) != 0) {
        failure = Reason("cannot replace", target);
    }
    if (!failure.empty()) {
        unlink(temp_name.c_str());
        if (error) *error = failure;
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

}  // namespace orv::platform
