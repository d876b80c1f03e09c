#include "platform/message_box.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

MessageBoxHook g_hook = nullptr;

// A program started by Windows itself (the screen saver, the control panel's preview and
// settings) has no stderr, so the text alone would reach nobody. Started from a console, a
// script or a test, stderr is connected and a modal box would only stop an unattended run.
bool StderrReachesSomeone() {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    return err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN;
}

// The user's local application data folder: the known folder, else %LOCALAPPDATA% (a system
// where the shell cannot say), else nothing.
std::wstring LocalAppDataFolder() {
    std::wstring folder;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known)) &&
        known) {
        folder = known;
    }
    CoTaskMemFree(known);
    if (folder.empty()) {
        const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
        if (size > 1) {
            folder.resize(size);
            const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size);
            folder.resize(length < size ? length : 0);
        }
    }
    return folder;
}

// The message log, %LOCALAPPDATA%\Orvello\orvello.log: found and opened on the first line,
// kept open for appending (other programs may read it meanwhile). Lines are written whole, one
// call each, so two processes of ours (the saver and its helper) do not mix their text.
class MessageLog {
  public:
    void Append(const char* line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!opened_) Open();
        if (file_ == INVALID_HANDLE_VALUE) return;
        SYSTEMTIME now;
        GetLocalTime(&now);
        char stamp[48];
        std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u [%lu] ", now.wYear,
                      now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                      GetCurrentProcessId());
        const std::string text = stamp + std::string(line ? line : "") + "\r\n";
        DWORD written = 0;
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

  private:
    void Open() {
        opened_ = true;
        const std::wstring base = LocalAppDataFolder();
        if (base.empty()) return;
        const std::wstring folder = base + L"\\Orvello";
        CreateDirectoryW(folder.c_str(), nullptr);  // there already, or made now
        // FILE_APPEND_DATA alone: every write goes to the end, whoever else appends.
        file_ = CreateFileW((folder + L"\\orvello.log").c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::mutex mutex_;
    bool opened_ = false;
    HANDLE file_ = INVALID_HANDLE_VALUE;  // open until the process ends
};

MessageLog& Log() {
    static MessageLog* log = new MessageLog;  // never destroyed: lines may come during exit
    return *log;
}

}  // namespace

// A screen saver has no console: the lines go to the log file. A run from a console or a script
// (stderr connected) sees them there as well.
void WriteMessageLine(const char* line) {
    Log().Append(line);
    if (StderrReachesSomeone()) {
        std::fprintf(stderr, "%s\n", line ? line : "");
        std::fflush(stderr);
    }
}

// The display's dialog when one is registered (owned by the saver's window). Without it, a box
// of its own, unless stderr is connected: then the line has been read there, and a modal box
// would only hold up an unattended run.
bool ShowMessageDialog(const char* text, const char* caption) {
    if (g_hook) {
        g_hook(text, caption);
        return true;
    }
    if (StderrReachesSomeone()) return false;
    MessageBoxW(nullptr, win32::Widen(text ? text : "").c_str(),
                win32::Widen(caption ? caption : "").c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    return true;
}

void ShowMessageBox(const char* text, const char* caption) {
    const std::string line =
        std::string("orvello: ") + (caption ? caption : "") + ": " + (text ? text : "");
    WriteMessageLine(line.c_str());
    ShowMessageDialog(text, caption);
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = hook; }

}  // namespace orv::platform
