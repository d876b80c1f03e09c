// The confined helper on Windows. The caller confines the helper from outside: it starts it
// suspended, puts it in a job object (memory, one process, CPU time, no access to the desktop's
// shared state, killed when the caller lets go of the job) under a restricted token at low
// integrity, and only then lets it run. The helper finds its input on stdin, writes its output
// to a pipe whose handle the caller names in the environment, and keeps stderr.
//
// Wine runs every one of these calls but enforces only kill-on-close; the restricted token is
// tried first and the helper starts with the caller's own token when it is refused.
#include "platform/sandbox.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/process.h"
#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

using win32::ErrorText;
using win32::Widen;

constexpr const wchar_t kOutputVariable[] = L"ORVELLO_CONFINED_OUTPUT";

// What a helper of ours ends with when it dies of a fault (set by its exception filter), so a
// crash is told apart from a status of the work. The exception code itself is the usual exit
// status of a crashed program and is recognised too.
constexpr DWORD kAbortStatus = 0xC0000409;  // as the C runtime's abort does (fast fail)

// Room the helper's program, its runtime and its copy of the input take before the work starts;
// the work's own allowance comes on top.
constexpr uint64_t kHelperBaseBytes = 64ull << 20;

// ---- the caller --------------------------------------------------------------------------------

ConfinedOutcome NotStarted(std::string why) {
    ConfinedOutcome o;
    o.ending = ConfinedEnding::kNotStarted;
    o.detail = std::move(why);
    return o;
}

// One argument as the C runtime's command-line parser reads it back.
void AppendQuoted(std::wstring* line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += argument;
        return;
    }
    *line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless they come before a quote.
        line->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        *line += c;
    }
    line->append(backslashes * 2, L'\\');
    *line += L'"';
}

// This process's environment, with the output handle's variable set for the helper.
std::wstring HelperEnvironment(HANDLE output) {
    std::wstring block;
    const std::wstring ours = std::wstring(kOutputVariable) + L"=";
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* s = strings; *s; s += wcslen(s) + 1) {
            if (_wcsnicmp(s, ours.c_str(), ours.size()) == 0) continue;
            block.append(s);
            block.push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    block += ours + std::to_wstring(reinterpret_cast<uintptr_t>(output));
    block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// The caller's token with every privilege but change-notify removed, at low integrity: the
// helper can then write to almost nothing of the user's. Null when the system refuses.
HANDLE RestrictedToken() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY |
                              TOKEN_ADJUST_DEFAULT,
                          &own)) {
        return nullptr;
    }
    HANDLE restricted = nullptr;
    const BOOL made =
        CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr,
                              &restricted);
    CloseHandle(own);
    if (!made) return nullptr;
    SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID low = nullptr;
    bool lowered = false;
    if (AllocateAndInitializeSid(&label, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0,
                                 &low)) {
        TOKEN_MANDATORY_LABEL level{};
        level.Label.Attributes = SE_GROUP_INTEGRITY;
        level.Label.Sid = low;
        lowered = SetTokenInformation(restricted, TokenIntegrityLevel, &level,
                                      sizeof level + GetLengthSid(low)) != 0;
        FreeSid(low);
    }
    if (!lowered) {
        CloseHandle(restricted);
        return nullptr;
    }
    return restricted;
}

// The job: the helper alone (it cannot start another process), its committed memory, its CPU
// time as a backstop to the deadline, no reach into the desktop's shared state (clipboard,
// global atoms, other processes' windows, display settings, logoff), killed when the caller
// closes the job, and no error dialog when it crashes.
HANDLE MakeJob(const ConfinementLimits& limits, size_t input_size, std::string* error) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) {
        *error = "cannot create a job object: " + ErrorText(GetLastError());
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION extended{};
    JOBOBJECT_BASIC_LIMIT_INFORMATION& basic = extended.BasicLimitInformation;
    basic.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                       JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME |
                       JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    basic.ActiveProcessLimit = 1;
    basic.PerProcessUserTimeLimit.QuadPart =
        (static_cast<LONGLONG>(limits.time_ms) + 1000) * 10000;  // 100 ns units
    extended.ProcessMemoryLimit =
        static_cast<SIZE_T>(kHelperBaseBytes + 2 * static_cast<uint64_t>(input_size) +
                            limits.memory_bytes);
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                             JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                             JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                             JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                             JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &extended,
                                 sizeof extended) ||
        !SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui)) {
        *error = "cannot set the job's limits: " + ErrorText(GetLastError());
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// The ends of the pipes and the handles the helper inherits, closed on every path.
struct Handles {
    HANDLE input_read = nullptr, input_write = nullptr;
    HANDLE output_read = nullptr, output_write = nullptr;
    HANDLE null_out = nullptr, error_copy = nullptr;
    HANDLE job = nullptr, token = nullptr, process = nullptr;

    static void Close(HANDLE* h) {
        if (*h && *h != INVALID_HANDLE_VALUE) CloseHandle(*h);
        *h = nullptr;
    }
    void CloseChildEnds() {
        Close(&input_read);
        Close(&output_write);
        Close(&null_out);
        Close(&error_copy);
    }
    ~Handles() {
        CloseChildEnds();
        Close(&input_write);
        Close(&output_read);
        Close(&token);
        Close(&process);
        Close(&job);  // kills the helper if it still runs
    }
};

std::string Describe(DWORD code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// What the exit code says about how the helper ended.
void DescribeExit(DWORD code, ConfinedOutcome* o) {
    if (code == kHelperNotConfined) {
        o->ending = ConfinedEnding::kNotStarted;
        o->detail = "could not be confined (not inside its job object)";
    } else if (code == kHelperBadInput) {
        o->ending = ConfinedEnding::kNotStarted;
        o->detail = "refused its input (cut short or not understood)";
    } else if (code == kHelperWorkThrew) {
        o->ending = ConfinedEnding::kCrashed;
        o->detail = "ended with an exception";
    } else if (code <= kMaxWorkStatus) {
        o->ending = ConfinedEnding::kExited;
        o->exit_code = static_cast<int>(code);
        o->detail = "exited with status " + std::to_string(code);
    } else if (code == kAbortStatus) {
        o->ending = ConfinedEnding::kCrashed;
        o->detail = "was aborted (" + Describe(code) + ")";
    } else if (code == ERROR_NOT_ENOUGH_QUOTA) {
        o->ending = ConfinedEnding::kCrashed;
        o->detail = "ran out of CPU time";
    } else if ((code & 0xC0000000u) == 0xC0000000u) {
        // An NTSTATUS error: the exception that ended it.
        o->ending = ConfinedEnding::kCrashed;
        o->detail = "was ended by exception " + Describe(code);
        if (code == EXCEPTION_ACCESS_VIOLATION) o->detail += " (access violation)";
        if (code == EXCEPTION_STACK_OVERFLOW) o->detail += " (stack overflow)";
    } else {
        // Not one of ours: the program started as the helper did not serve helper mode.
        o->ending = ConfinedEnding::kNotStarted;
        o->detail = "ended with status " + std::to_string(code) + ", not a helper's";
    }
}

}  // namespace

std::string OwnExecutablePath() { return ExecutablePath(); }

ConfinedOutcome RunConfinedHelper(const std::string& program,
                                  const std::vector<std::string>& arguments, const void* input,
                                  size_t input_size, const ConfinementLimits& limits, void* output,
                                  size_t capacity) {
    const ULONGLONG deadline = GetTickCount64() + limits.time_ms;
    if (!input) input_size = 0;
    Handles h;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&h.input_read, &h.input_write, &inherit, 0) ||
        !CreatePipe(&h.output_read, &h.output_write, &inherit, 0)) {
        return NotStarted("cannot create a pipe: " + ErrorText(GetLastError()));
    }
    // Our ends stay ours.
    SetHandleInformation(h.input_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(h.output_read, HANDLE_FLAG_INHERIT, 0);
    // stdout goes nowhere (third-party code may print there); stderr is shared.
    h.null_out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    const HANDLE our_error = GetStdHandle(STD_ERROR_HANDLE);
    if (our_error && our_error != INVALID_HANDLE_VALUE &&
        !DuplicateHandle(GetCurrentProcess(), our_error, GetCurrentProcess(), &h.error_copy, 0,
                         TRUE, DUPLICATE_SAME_ACCESS)) {
        h.error_copy = nullptr;
    }
    if (h.null_out == INVALID_HANDLE_VALUE) h.null_out = nullptr;

    std::string why;
    h.job = MakeJob(limits, input_size, &why);
    if (!h.job) return NotStarted(why);

    // Only these handles reach the helper, whatever other threads of ours make inheritable.
    HANDLE inherited[4];
    DWORD inherited_count = 0;
    for (HANDLE handle : {h.input_read, h.output_write, h.null_out, h.error_copy}) {
        if (handle) inherited[inherited_count++] = handle;
    }
    SIZE_T attribute_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::vector<unsigned char> attribute_bytes(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_bytes.data());
    const bool has_list =
        InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  inherited_count * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = h.input_read;
    startup.StartupInfo.hStdOutput = h.null_out;
    startup.StartupInfo.hStdError = h.error_copy;
    startup.lpAttributeList = has_list ? attributes : nullptr;

    const std::wstring application = Widen(program);
    std::wstring command_line;
    AppendQuoted(&command_line, application);
    for (const std::string& a : arguments) {
        command_line += L' ';
        AppendQuoted(&command_line, Widen(a));
    }
    std::wstring environment = HelperEnvironment(h.output_write);
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                        (has_list ? EXTENDED_STARTUPINFO_PRESENT : 0);

    PROCESS_INFORMATION started{};
    h.token = RestrictedToken();
    BOOL created = FALSE;
    if (h.token) {
        created = CreateProcessAsUserW(h.token, application.c_str(), command_line.data(), nullptr,
                                       nullptr, TRUE, flags, environment.data(), nullptr,
                                       &startup.StartupInfo, &started);
    }
    if (!created) {
        // No restricted token here: the job object alone confines the helper.
        created = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                 flags, environment.data(), nullptr, &startup.StartupInfo,
                                 &started);
    }
    const DWORD create_error = GetLastError();
    if (has_list) DeleteProcThreadAttributeList(attributes);
    if (!created) return NotStarted("cannot start " + program + ": " + ErrorText(create_error));
    h.process = started.hProcess;
    if (!AssignProcessToJobObject(h.job, h.process)) {
        const DWORD error = GetLastError();
        TerminateProcess(h.process, 1);
        CloseHandle(started.hThread);
        return NotStarted("cannot put the helper in its job object: " + ErrorText(error));
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    // Without our copies of the helper's ends, its death ends the pipes for us.
    h.CloseChildEnds();

    // Anonymous pipes block, so a thread feeds the input and another reads the output; both end
    // when the helper does, since its ends then close.
    std::thread feeder([&h, input, input_size] {
        const auto* bytes = static_cast<const unsigned char*>(input);
        size_t left = input_size;
        while (left > 0) {
            DWORD sent = 0;
            const DWORD chunk = static_cast<DWORD>(left > (1u << 20) ? (1u << 20) : left);
            if (!WriteFile(h.input_write, bytes, chunk, &sent, nullptr) || sent == 0) break;
            bytes += sent;
            left -= sent;
        }
        Handles::Close(&h.input_write);  // the helper sees the end of its input
    });
    std::atomic<size_t> produced{0};
    std::atomic<bool> overflow{false};
    HANDLE read_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* out = static_cast<unsigned char*>(output);
    std::thread reader([&] {
        for (;;) {
            const size_t have = produced.load();
            unsigned char spare;
            const bool full = have == capacity;
            const DWORD room = static_cast<DWORD>(
                full ? 1 : (capacity - have > (1u << 20) ? (1u << 20) : capacity - have));
            DWORD got = 0;
            if (!ReadFile(h.output_read, full ? &spare : out + have, room, &got, nullptr)) break;
            if (got == 0) continue;  // a zero-length write of the helper's
            if (full) {
                overflow = true;
                break;
            }
            produced = have + got;
        }
        SetEvent(read_done);
    });

    ConfinedOutcome o;
    bool ended = false, read = false;
    for (;;) {
        if (overflow) {
            TerminateProcess(h.process, 1);
            o.ending = ConfinedEnding::kOutputOverflow;
            o.detail = "wrote more than the " + std::to_string(capacity) + " bytes expected";
            break;
        }
        if (ended && read) break;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            TerminateProcess(h.process, 1);
            o.ending = ConfinedEnding::kTimedOut;
            o.detail = "did not finish within " + std::to_string(limits.time_ms) + " ms";
            break;
        }
        HANDLE waits[2];
        DWORD count = 0;
        if (!ended) waits[count++] = h.process;
        if (!read) waits[count++] = read_done;
        const DWORD left = static_cast<DWORD>(deadline - now);
        const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, left);
        if (woke == WAIT_FAILED) {
            TerminateProcess(h.process, 1);
            o.ending = ConfinedEnding::kCrashed;
            o.detail = "could not be watched: " + ErrorText(GetLastError());
            break;
        }
        if (woke < WAIT_OBJECT_0 + count) {
            if (waits[woke - WAIT_OBJECT_0] == h.process) {
                ended = true;
            } else {
                read = true;
            }
        }
    }
    WaitForSingleObject(h.process, INFINITE);
    // A helper that ended leaves the pipe closed; one that was killed too. The reader then ends.
    reader.join();
    feeder.join();
    CloseHandle(read_done);
    o.produced = produced;
    if (ended && read && !overflow) {
        DWORD code = 0;
        if (GetExitCodeProcess(h.process, &code)) {
            DescribeExit(code, &o);
        } else {
            o.ending = ConfinedEnding::kCrashed;
            o.detail = "ended, but its exit status cannot be read";
        }
    }
    return o;
}

// ---- the helper --------------------------------------------------------------------------------

namespace {

// A fault in the work ends the helper at once with the exception's code: no error dialog, no
// debugger (Wine would start one), no handler of the program's that might touch the input.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void EndOnAbort(int) { TerminateProcess(GetCurrentProcess(), kAbortStatus); }

HANDLE OutputHandle() {
    static const HANDLE output = [] {
        wchar_t text[32];
        const DWORD length = GetEnvironmentVariableW(kOutputVariable, text, 32);
        if (length == 0 || length >= 32) return HANDLE(nullptr);
        wchar_t* end = nullptr;
        const unsigned long long value = wcstoull(text, &end, 10);
        return *end == L'\0' && value != 0 ? reinterpret_cast<HANDLE>(value) : HANDLE(nullptr);
    }();
    return output;
}

}  // namespace

bool ReadHelperInput(void* bytes, size_t count) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    auto* p = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(count > (1u << 20) ? (1u << 20) : count);
        if (!ReadFile(input, p, chunk, &got, nullptr) || got == 0) return false;
        p += got;
        count -= got;
    }
    return true;
}

// The walls were put up by the caller before this process ran a single instruction (the job
// object and the token), so there is little left to do here: refuse to work outside a job, make
// faults end the helper quietly, and let go of the input. The limits were the caller's to set.
bool ConfineThisProcess(const ConfinementLimits&) {
    BOOL in_job = FALSE;
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) || !in_job) return false;
    if (!OutputHandle()) return false;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnFault);
    std::signal(SIGABRT, EndOnAbort);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input && input != INVALID_HANDLE_VALUE) CloseHandle(input);
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    return true;
}

bool WriteHelperOutput(const void* bytes, size_t count) {
    const HANDLE output = OutputHandle();
    if (!output) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        DWORD sent = 0;
        const DWORD chunk = static_cast<DWORD>(count > (1u << 20) ? (1u << 20) : count);
        if (!WriteFile(output, p, chunk, &sent, nullptr) || sent == 0) return false;
        p += sent;
        count -= sent;
    }
    return true;
}

void EndHelper(int status) {
    const UINT code = static_cast<UINT>(status < 0 || status > kHelperBadInput ? kMaxWorkStatus
                                                                               : status);
    // Like _exit: no exit handlers, no library clean-up.
    TerminateProcess(GetCurrentProcess(), code);
    for (;;) ExitProcess(code);
}

}  // namespace orv::platform
