#include "platform/sandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace orv::platform {
namespace {

// Where the helper's output pipe sits. The filter lets the helper write to this descriptor and to
// stderr (third-party code prints its warnings there) and nowhere else.
constexpr int kOutputFd = 3;
constexpr int kStderrFd = 2;

// ---- the system call filter ------------------------------------------------------------------

// The filter as a BPF program, exported by libseccomp and installed with a bare system call.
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
// signal masks and the helper's own signal stack, clocks). Everything else fails with EPERM: no
// file, no socket, no new process, no signal to any process (so abort() ends the helper with a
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


// ---- the helper ------------------------------------------------------------------------------
//
// The helper is a program of its own, started by exec: it finds its input on descriptor 0, its
// output pipe on kOutputFd, stderr where it was, and the caller's process id in
// kCallerVariable. It has one thread when it confines itself (it is called first thing in main).

constexpr int kInputFd = 0;
constexpr const char* kCallerVariable = "ORVELLO_CONFINED_CALLER";

// Default actions for every signal, none blocked: a crash ends the helper even if the caller
// ignored some signal (exec keeps ignored ones and the mask), and the CPU limit's SIGXCPU is not
// ignored.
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

// Leaves the output pipe at kOutputFd and stderr; the input and every other descriptor (one a
// library of the program opened before main, say) is closed.
bool KeepOnlyOutput() {
    if (fcntl(kOutputFd, F_GETFD) < 0) return false;
    close(kInputFd);
    close(1);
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

bool SetLimits(const ConfinementLimits& limits, uint64_t mapped_bytes) {
    // The helper maps the whole program and its libraries (with a sanitizer, terabytes of
    // shadow), so the address space limit is what is mapped now plus what the work may add.
    const rlim_t space = static_cast<rlim_t>(mapped_bytes + limits.memory_bytes);
    // CPU time beyond the deadline cannot be used; the limit backs the deadline up. SIGXCPU at
    // the soft limit, SIGKILL a second later if that signal is survived.
    const rlim_t cpu_seconds = limits.time_ms / 1000 + 1;
    return Limit(RLIMIT_AS, space, space) && Limit(RLIMIT_CPU, cpu_seconds, cpu_seconds + 1) &&
           Limit(RLIMIT_CORE, 0, 0) && Limit(RLIMIT_FSIZE, 0, 0);
}

// The caller's process id, as the caller left it in the environment; 0 when it is not there.
pid_t CallerFromEnvironment() {
    const char* text = getenv(kCallerVariable);
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long long value = strtoll(text, &end, 10);
    return *end == '\0' && value > 0 && value <= INT_MAX ? static_cast<pid_t>(value) : 0;
}

// ---- the caller ------------------------------------------------------------------------------

int64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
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

// What the wait status says about how the helper ended.
void DescribeExit(int status, ConfinedOutcome* o) {
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == kHelperNotConfined) {
            o->ending = ConfinedEnding::kNotStarted;
            o->detail = "could not be confined (limits or system call filter refused)";
        } else if (code == kHelperBadInput) {
            o->ending = ConfinedEnding::kNotStarted;
            o->detail = "refused its input (cut short or not understood)";
        } else if (code == kHelperWorkThrew) {
            o->ending = ConfinedEnding::kCrashed;
            o->detail = "ended with an exception";
        } else if (code > kMaxWorkStatus) {
            // Not one of ours: the program started as the helper did not serve helper mode.
            o->ending = ConfinedEnding::kNotStarted;
            o->detail = "ended with status " + std::to_string(code) + ", not a helper's";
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

// The input still to be handed to the helper, through a non-blocking socket (a socket rather
// than a pipe: send() can refuse with EPIPE instead of raising SIGPIPE in the caller).
struct Feed {
    int fd = -1;
    const unsigned char* bytes = nullptr;
    size_t left = 0;

    // Sends what the socket takes now; closes it when all is sent or the helper stopped reading
    // (the helper sees the end of its input; how it ended tells the rest).
    void Send() {
        while (left > 0) {
            const ssize_t n = send(fd, bytes, left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) break;
            bytes += n;
            left -= static_cast<size_t>(n);
        }
        Close();
    }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
        left = 0;
    }
};

// Feeds the helper its input and reads its output until it has ended, the deadline passes or it
// writes too much.
ConfinedOutcome Collect(pid_t pid, Feed* feed, int pipe_fd, uint32_t time_ms,
                        unsigned char* output, size_t capacity) {
    ConfinedOutcome o;
    const int64_t deadline = NowMs() + time_ms;
    // A descriptor that becomes readable when the helper ends; without one (kernels before 5.3)
    // the end is noticed by polling once the pipe is closed.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool eof = false, reaped = false;
    int status = 0;
    feed->Send();
    while (!eof || !reaped) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            KillAndReap(pid);
            o.ending = ConfinedEnding::kTimedOut;
            o.detail = "did not finish within " + std::to_string(time_ms) + " ms";
            break;
        }
        pollfd fds[3];
        nfds_t count = 0;
        int pipe_at = -1, feed_at = -1;
        if (!eof) {
            pipe_at = static_cast<int>(count);
            fds[count++] = {pipe_fd, POLLIN, 0};
        }
        if (feed->fd >= 0) {
            feed_at = static_cast<int>(count);
            fds[count++] = {feed->fd, POLLOUT, 0};
        }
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
        if (ready > 0 && feed_at >= 0 && fds[feed_at].revents != 0) feed->Send();
        if (ready > 0 && pipe_at >= 0 && fds[pipe_at].revents != 0) {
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
                feed->Close();
            } else if (w < 0 && errno != EINTR) {
                // Someone else reaped it (SIGCHLD ignored): how it ended is unknown.
                reaped = true;
                status = -1;
                feed->Close();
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

// Moves a descriptor to kFirstFreeFd or above, close-on-exec, so that placing the helper's ends
// at 0 and kOutputFd cannot overwrite one of them; -1 on failure (the original is closed).
constexpr int kFirstFreeFd = 10;
int MoveUp(int fd) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeFd);
    close(fd);
    return moved;
}

// Starts the helper: its input at 0, its output at kOutputFd, stdout on /dev/null, stderr ours,
// nothing else; default signal actions, none blocked; the caller's process id in its
// environment. posix_spawn starts it without copying the caller's page tables (glibc clones
// with CLONE_VM | CLONE_VFORK), so the cost does not grow with the caller's memory.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, int input_fd,
          int output_fd, pid_t* pid) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string caller = std::string(kCallerVariable) + "=" + std::to_string(getpid());
    const size_t name_length = strlen(kCallerVariable) + 1;
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e) {
        if (strncmp(*e, caller.c_str(), name_length) != 0) envp.push_back(*e);
    }
    envp.push_back(const_cast<char*>(caller.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    int error = posix_spawn_file_actions_adddup2(&actions, input_fd, kInputFd);
    if (!error) error = posix_spawn_file_actions_adddup2(&actions, output_fd, kOutputFd);
    if (!error) error = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, kOutputFd + 1);
    if (!error) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (!error) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (!error) {
        error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    if (!error) error = posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(),
                                    envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

std::string OwnExecutablePath() {
    return "/proc/self/exe";
}

ConfinedOutcome RunConfinedHelper(const std::string& program,
                                  const std::vector<std::string>& arguments, const void* input,
                                  size_t input_size, const ConfinementLimits& limits, void* output,
                                  size_t capacity) {
    int in[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        return NotStarted(std::string("cannot create a socket: ") + strerror(errno));
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        close(in[0]);
        close(in[1]);
        return NotStarted(std::string("cannot create a pipe: ") + strerror(error));
    }
    const int child_in = MoveUp(in[1]);
    const int child_out = MoveUp(out[1]);
    pid_t pid = -1;
    const int error = child_in < 0 || child_out < 0
                          ? errno
                          : Spawn(program, arguments, child_in, child_out, &pid);
    if (child_in >= 0) close(child_in);
    if (child_out >= 0) close(child_out);
    if (error != 0) {
        close(in[0]);
        close(out[0]);
        return NotStarted("cannot start " + program + ": " + strerror(error));
    }
    Feed feed{in[0], static_cast<const unsigned char*>(input), input ? input_size : 0};
    ConfinedOutcome o = Collect(pid, &feed, out[0], limits.time_ms,
                                static_cast<unsigned char*>(output), capacity);
    feed.Close();
    close(out[0]);
    return o;
}

bool ReadHelperInput(void* bytes, size_t count) {
    unsigned char* p = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t n = read(kInputFd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool ConfineThisProcess(const ConfinementLimits& limits) {
    // Die with the caller rather than outlive it; it may have died before this line.
    const pid_t caller = CallerFromEnvironment();
    if (caller == 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != caller) return false;
    ResetSignals();
    // libseccomp allocates and uses a pipe while it builds the filter: before anything is closed.
    const Filter filter = BuildFilter();
    if (!filter.error.empty()) return false;
    const sock_fprog program{static_cast<unsigned short>(filter.program.size()),
                             const_cast<sock_filter*>(filter.program.data())};
    const uint64_t mapped = MappedBytes();
    return mapped != 0 && KeepOnlyOutput() && SetLimits(limits, mapped) &&
           // Not dumpable: no core file, no tracing by the user's other processes.
           prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

bool WriteHelperOutput(const void* bytes, size_t count) {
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

void EndHelper(int status) {
    _exit(status < 0 || status > kHelperBadInput ? kMaxWorkStatus : status);
}

}  // namespace orv::platform
