#include "platform/process.h"

#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <shellapi.h>

#include <malloc.h>

#include <atomic>
#include <csignal>

#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

std::atomic<bool> g_stop{false};
std::atomic<void (*)()> g_last_words{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;
using SignalHandler = void (*)(int);
SignalHandler g_previous_abort = SIG_DFL;

// Runs `last_words` at most once, whichever of the fault paths gets there first.
void SayLastWords() {
    void (*last_words)() = g_last_words.exchange(nullptr);
    if (last_words) last_words();
}

// A fault no handler took: say the last words, then let the exception go on to end the process
// the ordinary way (the error report, the exception code as the exit status).
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    SayLastWords();
    return g_previous_filter ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() (and std::terminate) goes through the C runtime's SIGABRT, not an exception. After
// the last words, whatever handled SIGABRT before (the C runtime's default: exit status 3) ends
// the process.
void OnAbort(int signal_number) {
    SayLastWords();
    std::signal(signal_number, g_previous_abort);
    std::raise(signal_number);
}

// Ctrl+C and Ctrl+Break in a console, the console window closed, the user logging off or the
// machine shutting down. The handler runs on a thread of its own.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_stop = true;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process is ended as soon as the handler returns, so hold on while the main
            // loop winds down; its exit ends this thread too. Windows allows about 5 s.
            g_stop = true;
            Sleep(4500);
            return TRUE;
        default:
            return FALSE;
    }
}

PROCESS_MEMORY_COUNTERS MemoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) counters = {};
    return counters;
}

}  // namespace

uint64_t PeakResidentBytes() { return MemoryCounters().PeakWorkingSetSize; }

uint64_t ResidentBytes() { return MemoryCounters().WorkingSetSize; }

void ReleaseFreeMemory() {
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        if (length < path.size()) {
            path.resize(length);
            return win32::Narrow(path);
        }
        if (path.size() >= 32768) return "";  // longer than any path Windows can hold
        path.resize(path.size() * 2);
    }
}

// The shell opens the user's default browser and does not wait for it. Some handlers use COM,
// which the shell wants set up on the calling thread.
bool OpenInBrowser(const std::string& url) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", win32::Widen(url).c_str(), nullptr,
                                           nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// A console program gets its stop requests here. A windowed program gets the end of the session
// as WM_QUERYENDSESSION/WM_ENDSESSION in its window procedure instead, which calls RequestStop().
void CatchStopSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool StopRequested() { return g_stop; }

// The C runtime builds argv from the ANSI command line, where a path outside the code page is
// lost; the wide one holds it as typed.
std::vector<std::string> CommandLineArguments() {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) return {};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(win32::Narrow(words[i]));
    LocalFree(words);
    return arguments;
}

void RequestStop() { g_stop = true; }

void SetFaultHandler(void (*last_words)()) {
    g_last_words = last_words;
    if (last_words) {
        const LPTOP_LEVEL_EXCEPTION_FILTER previous =
            SetUnhandledExceptionFilter(OnUnhandledException);
        if (previous != OnUnhandledException) g_previous_filter = previous;
        const SignalHandler previous_abort = std::signal(SIGABRT, OnAbort);
        if (previous_abort != OnAbort && previous_abort != SIG_ERR) {
            g_previous_abort = previous_abort;
        }
    } else {
        SetUnhandledExceptionFilter(g_previous_filter);
        g_previous_filter = nullptr;
        std::signal(SIGABRT, g_previous_abort);
        g_previous_abort = SIG_DFL;
    }
}

}  // namespace orv::platform
