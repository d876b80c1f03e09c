// The confined runner: output and status come back; crashes, hangs, floods and memory beyond the
// limit end only the child; the child reaches no file, program, socket or descriptor of ours.
#include "platform/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::platform {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

struct ChildRun {
    ConfinedOutcome outcome;
    std::string output;
    double seconds = 0;
};

ChildRun RunWork(const ConfinedWork& work, size_t capacity = 1024, uint32_t time_ms = 2000,
                 uint64_t memory = 64 * kMiB) {
    std::vector<char> out(capacity + 1, '\0');
    const auto start = std::chrono::steady_clock::now();
    ChildRun r;
    r.outcome = RunConfined(work, {memory, time_ms}, out.data(), capacity);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.output.assign(out.data(), r.outcome.produced);
    return r;
}

TEST(RunConfined, HandsBackOutputAndStatus) {
    const ChildRun r =
        RunWork([](const ConfinedWrite& write) { return write("hello", 5) ? 7 : 50; });
    EXPECT_EQ(r.outcome.ending, ConfinedEnding::kExited) << r.outcome.detail;
    EXPECT_EQ(r.outcome.exit_code, 7);
    EXPECT_EQ(r.output, "hello");

    // More than a pipe holds at once, in uneven pieces.
    std::string big(3 * kMiB + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 12));
    const ChildRun b = RunWork(
        [&big](const ConfinedWrite& write) {
            for (size_t at = 0; at < big.size(); at += 100000) {
                if (!write(big.data() + at, std::min<size_t>(100000, big.size() - at))) return 1;
            }
            return 0;
        },
        big.size());
    EXPECT_EQ(b.outcome.ending, ConfinedEnding::kExited) << b.outcome.detail;
    EXPECT_EQ(b.outcome.exit_code, 0);
    EXPECT_TRUE(b.output == big);

    const ChildRun clamped = RunWork([](const ConfinedWrite&) { return 250; });
    EXPECT_EQ(clamped.outcome.exit_code, kMaxWorkStatus) << "statuses above the work's range";
}

TEST(RunConfined, FailuresEndOnlyTheChild) {
    volatile char* volatile nowhere = nullptr;
    struct Case {
        const char* what;
        ConfinedWork work;
        ConfinedEnding ending;
        const char* detail;
    } cases[] = {
        // abort() cannot raise SIGABRT (signals are no call of the child's) and falls back to
        // a fault of its own.
        {"abort", [](const ConfinedWrite&) -> int { std::abort(); }, ConfinedEnding::kCrashed,
         "killed by signal"},
        {"bad pointer",
         [&nowhere](const ConfinedWrite&) {
             nowhere[12] = 1;
             return 0;
         },
         ConfinedEnding::kCrashed, "SIGSEGV"},
        {"exception", [](const ConfinedWrite&) -> int { throw std::runtime_error("x"); },
         ConfinedEnding::kCrashed, "exception"},
        {"endless loop",
         [](const ConfinedWrite&) {
             for (volatile unsigned long i = 0;; i = i + 1) {
             }
             return 0;
         },
         ConfinedEnding::kTimedOut, "did not finish within 200 ms"},
        {"more output than expected",
         [](const ConfinedWrite& write) {
             const std::string text(1025, 'x');
             write(text.data(), text.size());
             return 0;
         },
         ConfinedEnding::kOutputOverflow, "more than the 1024 bytes"},
    };
    for (const Case& c : cases) {
        const ChildRun r = RunWork(c.work, 1024, 200);
        EXPECT_EQ(r.outcome.ending, c.ending) << c.what << ": " << r.outcome.detail;
        EXPECT_NE(r.outcome.detail.find(c.detail), std::string::npos) << r.outcome.detail;
        EXPECT_LT(r.seconds, 1.5) << c.what;
    }
}

// Allocation within the limit works; beyond it, it fails (or, under a sanitizer whose allocator
// does not return null, the child dies).
TEST(RunConfined, MemoryIsLimited) {
    const auto allocate = [](size_t bytes) {
        return [bytes](const ConfinedWrite& write) {
            char* volatile p = static_cast<char*>(std::malloc(bytes));
            if (!p) return 1;
            std::memset(p, 1, bytes);
            write(p + bytes - 1, 1);  // the memory is really used
            std::free(p);
            return 0;
        };
    };
    const ChildRun within = RunWork(allocate(48 * kMiB));
    EXPECT_EQ(within.outcome.ending, ConfinedEnding::kExited) << within.outcome.detail;
    EXPECT_EQ(within.outcome.exit_code, 0);
    const ChildRun beyond = RunWork(allocate(96 * kMiB));
    EXPECT_TRUE(
        (beyond.outcome.ending == ConfinedEnding::kExited && beyond.outcome.exit_code == 1) ||
        beyond.outcome.ending == ConfinedEnding::kCrashed)
        << beyond.outcome.detail;
}

// Every attempt to reach outside fails (EPERM from the filter, EBADF for descriptors the child
// closed); the work writes one line per attempt with the result and errno.
TEST(RunConfined, TheChildReachesNothingOutside) {
    const std::string path = testing::TempDir() + "sandbox_test_open_me";
    const int opened = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(opened, 0);
    // Out of the way of the numbers the child keeps (its output sits at 3).
    const int ours = fcntl(opened, F_DUPFD_CLOEXEC, 20);
    close(opened);
    ASSERT_GE(ours, 20);
    const auto work = [&path, ours](const ConfinedWrite& write) {
        const auto report = [&write](const char* what, long result) {
            const std::string line = std::string(what) + " " +
                                     (result < 0 ? "failed " : "WORKED ") + std::strerror(errno) +
                                     "\n";
            write(line.data(), line.size());
        };
        errno = 0;
        report("open", open(path.c_str(), O_RDONLY));
        report("create", open((path + "_new").c_str(), O_CREAT | O_WRONLY, 0600));
        report("socket", socket(AF_INET, SOCK_STREAM, 0));
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        report("execve", execve("/bin/true", argv, environ));
        report("fork", fork());
        report("signal the caller", kill(getppid(), 0));
        report("write to the caller's file", ::write(ours, "x", 1));
        report("write to stdout", ::write(1, "x", 1));
        void* code = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        report("executable memory", code == MAP_FAILED ? -1 : 0);
        return 0;
    };
    const ChildRun r = RunWork(work, 4096);
    close(ours);
    ASSERT_EQ(r.outcome.ending, ConfinedEnding::kExited) << r.outcome.detail;
    EXPECT_EQ(r.output.find("WORKED"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("open failed Operation not permitted\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 9) << r.output;
    EXPECT_NE(access((path + "_new").c_str(), F_OK), 0) << "no file was created";
    std::remove(path.c_str());
}

}  // namespace
}  // namespace orv::platform
