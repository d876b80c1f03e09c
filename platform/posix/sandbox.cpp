#include "platform/sandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace orv::platform {
namespace {

// Where the child's output pipe sits once it is confined. The filter lets the child write to this
// descriptor and to stderr (third-party code prints its warnings there) and nowhere else.
constexpr int kOutputFd = 3;
constexpr int kStderrFd = 2;

// Exit statuses of the child that belong to the runner, above what work may return.
constexpr int kExitNotConfined = 100;
constexpr int kExitWorkThrew = 101;

// ---- the system call filter ------------------------------------------------------------------

// The filter as a BPF program. libseccomp allocates while it builds one, so it is built once, in
// the caller, and the child installs the finished program with bare system calls.
struct Filter {
    std::vector<sock_filter> program;
    std::string error;
};

scmp_arg_cmp Arg(unsigned arg, scmp_compare op, uint64_t a, uint64_t b = 0) {
    scmp_arg_cmp c{};
    c.arg = arg;
    c.op = op;
    c.datum_a = a;
    c.datum_b = b;
    return c;
}

// What unpacking from memory needs: memory management (never executable), writing the output,
// ending, and the few calls the C library and the sanitizer runtimes make on their own (locks,
// signal masks and the child's own signal stack, clocks). Everything else fails with EPERM: no
// file, no socket, no new process, no signal to any process (so abort() ends the child with a
// fault of its own rather than SIGABRT).
bool AddRules(scmp_filter_ctx ctx) {
    const int plain[] = {
        SCMP_SYS(brk),          SCMP_SYS(munmap),         SCMP_SYS(mremap),
        SCMP_SYS(madvise),      SCMP_SYS(exit),           SCMP_SYS(exit_group),
        SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(sigaltstack),
        SCMP_SYS(futex),        SCMP_SYS(clock_gettime),
    };
    for (int call : plain) {
        if (seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, call, 0, nullptr) != 0) return false;
    }
    const scmp_arg_cmp not_exec = Arg(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0);
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)}) {
        if (seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, call, 1, &not_exec) != 0) return false;
    }
    for (int fd : {kOutputFd, kStderrFd}) {
        const scmp_arg_cmp to_fd = Arg(0, SCMP_CMP_EQ, static_cast<uint64_t>(fd));
        if (seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, &to_fd) != 0) {
            return false;
        }
    }
    return true;
}

// Reads the exported program back from a pipe (libseccomp 2.5 exports to a descriptor only).
bool ExportProgram(scmp_filter_ctx ctx, std::vector<sock_filter>* program) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    const bool exported = seccomp_export_bpf(ctx, p[1]) == 0;
    close(p[1]);
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    for (;;) {
        const ssize_t n = read(p[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(p[0]);
    if (!exported || bytes.empty() || bytes.size() % sizeof(sock_filter) != 0) return false;
    program->resize(bytes.size() / sizeof(sock_filter));
    memcpy(program->data(), bytes.data(), bytes.size());
    return program->size() <= USHRT_MAX;
}

Filter BuildFilter() {
    Filter f;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx) {
        f.error = "cannot create a system call filter";
        return f;
    }
    // Calls through another architecture's entry (32-bit int 0x80) would slip past the rules.
    if (seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0 ||
        !AddRules(ctx) || !ExportProgram(ctx, &f.program)) {
        f.error = "cannot build the system call filter";
        f.program.clear();
    }
    seccomp_release(ctx);
    return f;
}

const Filter& TheFilter() {
    static const Filter filter = BuildFilter();
    return filter;
}

// ---- the child -------------------------------------------------------------------------------
//
// The caller may have other threads (audio, the window system's), and fork copies only the
// calling one: a lock another thread held at the fork stays held in the child forever. Up to the
// work the child therefore makes only async-signal-safe calls, which take no locks. The work
// itself (an unpacker) allocates: glibc's fork() (not _Fork(), which skips this) takes malloc's
// locks around the fork so that malloc is usable in the child. A child that still blocks on some
// other lock (stdio's, the time zone's, the loader's when an exception unwinds) is caught by the
// caller's deadline like any other hang and refused.

bool WriteOutput(const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = write(kOutputFd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Default actions for every signal, none blocked: a crash ends the child even if the caller
// installed handlers, and the CPU limit's SIGXCPU is not ignored.
void ResetSignals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);  // fails harmlessly for some
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Leaves the output pipe at kOutputFd and stderr; every other descriptor of the caller (the
// archive, the display connection, sockets) is closed.
bool KeepOnlyOutput(int out_fd) {
    if (out_fd != kOutputFd && dup2(out_fd, kOutputFd) != kOutputFd) return false;
    close(0);
    close(1);
    // When the caller had no stderr the pipe took its number; the child then has none either.
    if (out_fd == kStderrFd) close(kStderrFd);
    if (syscall(SYS_close_range, kOutputFd + 1, ~0u, 0) == 0) return true;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    const rlim_t end =
        files.rlim_cur == RLIM_INFINITY || files.rlim_cur > 1048576 ? 1048576 : files.rlim_cur;
    for (rlim_t fd = kOutputFd + 1; fd < end; ++fd) close(static_cast<int>(fd));
    return true;
}

// Lowers a limit (never above the hard limit the process already has).
bool Limit(int resource, rlim_t soft, rlim_t hard) {
    rlimit current{};
    if (getrlimit(resource, &current) != 0) return false;
    if (current.rlim_max != RLIM_INFINITY) {
        if (hard > current.rlim_max) hard = current.rlim_max;
        if (soft > hard) soft = hard;
    }
    const rlimit wanted{soft, hard};
    return setrlimit(resource, &wanted) == 0;
}

bool SetLimits(const ConfinementLimits& limits, uint64_t mapped_bytes) {
    // The child starts with all the caller's mappings (with a sanitizer, terabytes of shadow), so
    // the address space limit is what is mapped now plus what the work may add.
    const rlim_t space = static_cast<rlim_t>(mapped_bytes + limits.memory_bytes);
    // CPU time beyond the deadline cannot be used; the limit backs the deadline up. SIGXCPU at
    // the soft limit, SIGKILL a second later if that signal is survived.
    const rlim_t cpu_seconds = limits.time_ms / 1000 + 1;
    return Limit(RLIMIT_AS, space, space) && Limit(RLIMIT_CPU, cpu_seconds, cpu_seconds + 1) &&
           Limit(RLIMIT_CORE, 0, 0) && Limit(RLIMIT_FSIZE, 0, 0);
}

[[noreturn]] void RunChild(const ConfinedWork& work, const ConfinementLimits& limits, int out_fd,
                           pid_t caller, uint64_t mapped_bytes, const sock_fprog& filter) {
    // Die with the caller rather than outlive it; it may have died before this line.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != caller) _exit(kExitNotConfined);
    ResetSignals();
    if (!KeepOnlyOutput(out_fd) || !SetLimits(limits, mapped_bytes) ||
        // Not dumpable: no core file, no tracing by the user's other processes.
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
        _exit(kExitNotConfined);
    }
    int status = kMaxWorkStatus;
    try {
        status = work(WriteOutput);
    } catch (...) {
        _exit(kExitWorkThrew);
    }
    _exit(status < 0 || status > kMaxWorkStatus ? kMaxWorkStatus : status);
}

// ---- the caller ------------------------------------------------------------------------------

int64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Bytes of address space the process maps now; 0 when it cannot be read.
uint64_t MappedBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const unsigned long long pages = strtoull(text, nullptr, 10);
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? pages * static_cast<unsigned long long>(page) : 0;
}

ConfinedOutcome NotStarted(std::string why) {
    ConfinedOutcome o;
    o.ending = ConfinedEnding::kNotStarted;
    o.detail = std::move(why);
    return o;
}

void KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string SignalName(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    const char* description = sigdescr_np(sig);
    std::string name = "signal " + std::to_string(sig);
    if (abbrev && description) name += std::string(" (SIG") + abbrev + ", " + description + ")";
    return name;
}

// What the wait status says about how the child ended.
void DescribeExit(int status, ConfinedOutcome* o) {
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == kExitNotConfined) {
            o->ending = ConfinedEnding::kNotStarted;
            o->detail = "could not be confined (limits or system call filter refused)";
        } else if (code == kExitWorkThrew) {
            o->ending = ConfinedEnding::kCrashed;
            o->detail = "ended with an exception";
        } else {
            o->ending = ConfinedEnding::kExited;
            o->exit_code = code;
            o->detail = "exited with status " + std::to_string(code);
        }
        return;
    }
    o->ending = ConfinedEnding::kCrashed;
    o->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (o->signal == SIGXCPU) {
        o->detail = "ran out of CPU time";
    } else if (o->signal != 0) {
        o->detail = "was killed by " + SignalName(o->signal);
    } else {
        o->detail = "ended in an unknown way";
    }
}

// Reads the child's output until it has ended, the deadline passes or it writes too much.
ConfinedOutcome Collect(pid_t pid, int pipe_fd, uint32_t time_ms, unsigned char* output,
                        size_t capacity) {
    ConfinedOutcome o;
    const int64_t deadline = NowMs() + time_ms;
    // A descriptor that becomes readable when the child ends; without one (kernels before 5.3)
    // the end is noticed by polling once the pipe is closed.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool eof = false, reaped = false;
    int status = 0;
    while (!eof || !reaped) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            KillAndReap(pid);
            o.ending = ConfinedEnding::kTimedOut;
            o.detail = "did not finish within " + std::to_string(time_ms) + " ms";
            break;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (!eof) fds[count++] = {pipe_fd, POLLIN, 0};
        if (!reaped && pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
        const int wait_ms =
            eof && pidfd < 0 ? 1 : static_cast<int>(left < INT_MAX ? left : INT_MAX);
        const int ready = poll(fds, count, wait_ms);
        if (ready < 0 && errno != EINTR) {
            KillAndReap(pid);
            o.ending = ConfinedEnding::kCrashed;
            o.detail = std::string("could not be watched: ") + strerror(errno);
            break;
        }
        if (ready > 0 && !eof && fds[0].revents != 0) {
            unsigned char spare;
            const bool full = o.produced == capacity;
            const ssize_t n = full ? read(pipe_fd, &spare, 1)
                                   : read(pipe_fd, output + o.produced, capacity - o.produced);
            if (n > 0 && full) {
                KillAndReap(pid);
                o.ending = ConfinedEnding::kOutputOverflow;
                o.detail = "wrote more than the " + std::to_string(capacity) + " bytes expected";
                break;
            }
            if (n > 0) o.produced += static_cast<size_t>(n);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) eof = true;
        }
        if (!reaped) {
            const pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                reaped = true;
            } else if (w < 0 && errno != EINTR) {
                // Someone else reaped it (SIGCHLD ignored): how it ended is unknown.
                reaped = true;
                status = -1;
            }
        }
    }
    if (pidfd >= 0) close(pidfd);
    if (eof && reaped) {
        if (status == -1) {
            o.ending = ConfinedEnding::kCrashed;
            o.detail = "ended, but its exit status was taken by someone else";
        } else {
            DescribeExit(status, &o);
        }
    }
    return o;
}

}  // namespace

ConfinedOutcome RunConfined(const ConfinedWork& work, const ConfinementLimits& limits, void* output,
                            size_t capacity) {
    const Filter& filter = TheFilter();
    if (!filter.error.empty()) return NotStarted(filter.error);
    const sock_fprog program{static_cast<unsigned short>(filter.program.size()),
                             const_cast<sock_filter*>(filter.program.data())};
    const uint64_t mapped = MappedBytes();
    if (mapped == 0) return NotStarted("cannot read the size of the address space");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return NotStarted(std::string("cannot create a pipe: ") + strerror(errno));
    }
    const pid_t caller = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        return NotStarted(std::string("cannot start a process: ") + strerror(error));
    }
    if (pid == 0) {
        close(fds[0]);
        RunChild(work, limits, fds[1], caller, mapped, program);
    }
    close(fds[1]);
    ConfinedOutcome o =
        Collect(pid, fds[0], limits.time_ms, static_cast<unsigned char*>(output), capacity);
    close(fds[0]);
    return o;
}

}  // namespace orv::platform
