#include "platform/files.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

using win32::ErrorText;
using win32::Narrow;
using win32::Widen;

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

DWORD Attributes(const std::string& path) {
    return path.empty() ? kNoAttributes : GetFileAttributesW(Widen(path).c_str());
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Seconds between 1601-01-01 (FILETIME's start) and 1970-01-01.
constexpr int64_t kEpochGapSeconds = 11644473600;

std::string Reason(const std::string& what, const std::string& path, DWORD code) {
    return what + " " + path + ": " + ErrorText(code);
}

// The file a symbolic link (or junction) finally names, so that replacing it keeps the link.
// Paths come back as \\?\C:\..., which every wide function accepts.
std::wstring ResolveLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == kNoAttributes || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                    FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, resolved.data(),
                                             static_cast<DWORD>(resolved.size()), 0);
    if (length >= resolved.size()) {
        resolved.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, resolved.data(),
                                           static_cast<DWORD>(resolved.size()), 0);
    }
    CloseHandle(file);
    if (length == 0 || length >= resolved.size()) return path;
    resolved.resize(length);
    return resolved;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(
            bytes.size() - done > (1u << 30) ? (1u << 30) : bytes.size() - done);
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

bool IsDirectory(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != kNoAttributes &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool ChangeDirectory(const std::string& path) {
    return !path.empty() && SetCurrentDirectoryW(Widen(path).c_str()) != 0;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty() || IsDirectory(path)) return !path.empty();
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1])) --end;  // "a\b\" is "a\b"
    const std::string folder = path.substr(0, end);
    const size_t slash = folder.find_last_of("/\\");
    // The parent, unless it is a drive ("C:"), the root or nothing.
    if (slash != std::string::npos && slash > 0 && folder[slash - 1] != ':') {
        MakeDirectories(folder.substr(0, slash));
    }
    return CreateDirectoryW(Widen(folder).c_str(), nullptr) != 0 || IsDirectory(folder);
}

bool StampFile(const std::string& path, FileStamp* stamp) {
    if (!IsRegularFile(path)) return false;
    // Attributes only: works on a file another process holds open for writing.
    const HANDLE file = CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok) return false;
    stamp->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const int64_t ticks = static_cast<int64_t>(
        (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    stamp->mtime_ns = (ticks - kEpochGapSeconds * 10000000) * 100;
    // The file index identifies the file within its volume; the volume's serial number goes
    // into the top bits so that the same index on another drive differs too.
    stamp->inode = ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) ^
                   (static_cast<uint64_t>(info.dwVolumeSerialNumber) << 32);
    return true;
}

bool AtomicWriteFile(const std::string& path, const std::string& bytes, std::string* error) {
    const std::wstring target = ResolveLink(Widen(path));
    const std::string target_name = Narrow(target);
    // A name no other writer picks: this process's id and a count.
    static std::atomic<unsigned> count{0};
    const std::wstring temp = target + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(count++);
    const std::string temp_name = Narrow(temp);

    // A rename over a folder is refused by Windows but done by some emulations of it.
    const DWORD old_attributes = GetFileAttributesW(target.c_str());
    if (old_attributes != kNoAttributes && (old_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error) *error = "cannot replace " + target_name + ": it is a folder";
        return false;
    }
    const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) *error = Reason("cannot create a file beside", target_name, GetLastError());
        return false;
    }
    std::string failure;
    if (!WriteAll(file, bytes)) {
        failure = Reason("cannot write", temp_name, GetLastError());
    } else if (!FlushFileBuffers(file)) {
        failure = Reason("cannot flush", temp_name, GetLastError());
    }
    if (!CloseHandle(file) && failure.empty()) {
        failure = Reason("cannot close", temp_name, GetLastError());
    }
    // The new file takes the old one's attributes, as the permissions are kept elsewhere
    // (read-only aside: that would stop the replacement itself).
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (failure.empty() && old_attributes != kNoAttributes && (old_attributes & kKept)) {
        SetFileAttributesW(temp.c_str(), old_attributes & kKept);
    }
    if (failure.empty()) {
        // ReplaceFileW keeps the old file's security descriptor too. It refuses when there is no
        // old file (and on some file systems); a plain rename over the old name is then as
        // atomic.
        const bool replaced =
            old_attributes != kNoAttributes &&
            ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr);
        if (!replaced && !MoveFileExW(temp.c_str(), target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failure = Reason("cannot replace", target_name, GetLastError());
        }
    }
    if (!failure.empty()) {
        DeleteFileW(temp.c_str());
        if (error) *error = failure;
        return false;
    }
    return true;
}

}  // namespace orv::platform
