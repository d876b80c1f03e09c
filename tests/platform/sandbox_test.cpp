// The confined helper: output and status come back; crashes, hangs, floods and memory beyond the
// limit end only the helper; the helper reaches no file, program, socket or descriptor of ours.
//
// Every test starts this test program again as a real helper (main below serves kHelperArgument)
// and drives it through the real caller's side. The job is a TestJob, sent as the helper's input.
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
constexpr const char* kHelperArgument = "--sandbox-test-job";

enum class Kind : uint32_t {
    kHello,         // writes "hello", returns 7
    kEcho,          // writes back the `argument` bytes that follow the job
    kStatus250,     // returns a status beyond the work's range
    kAbort,         // abort()
    kBadPointer,    // writes through a null pointer
    kThrow,         // throws an exception
    kEndlessLoop,   // never returns
    kOverflow,      // writes 1025 bytes
    kAllocate,      // allocates and touches `argument` bytes
    kReachOutside,  // tries to reach `path` and descriptor `argument`; reports one line each
};

struct TestJob {
    Kind kind = Kind::kHello;
    uint32_t time_ms = 0;
    uint64_t memory_bytes = 0;
    uint64_t argument = 0;
    char path[256] = {};
};

// The big input and output: more than a pipe or socket holds at once, in no regular pattern.
std::string BigText() {
    std::string big(3 * kMiB + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 12));
    return big;
}

// ---- the helper's side (in the test program started again) ------------------------------------

void Report(const char* what, long result) {
    const std::string line = std::string(what) + " " + (result < 0 ? "failed " : "WORKED ") +
                             std::strerror(errno) + "\n";
    WriteHelperOutput(line.data(), line.size());
}

int RunJob(const TestJob& job, const std::vector<char>& extra) {
    volatile char* volatile nowhere = nullptr;
    switch (job.kind) {
        case Kind::kHello:
            return WriteHelperOutput("hello", 5) ? 7 : 50;
        case Kind::kEcho:
            // In uneven pieces.
            for (size_t at = 0; at < extra.size(); at += 100000) {
                if (!WriteHelperOutput(extra.data() + at, std::min<size_t>(100000, extra.size() - at)))
                    return 1;
            }
            return 0;
        case Kind::kStatus250:
            return 250;
        case Kind::kAbort:
            // abort() cannot raise SIGABRT (signals are no call of the helper's) and falls back
            // to a fault of its own.
            std::abort();
        case Kind::kBadPointer:
            nowhere[12] = 1;
            return 0;
        case Kind::kThrow:
            throw std::runtime_error("x");
        case Kind::kEndlessLoop:
            for (volatile unsigned long i = 0;; i = i + 1) {
            }
        case Kind::kOverflow: {
            const std::string text(1025, 'x');
            WriteHelperOutput(text.data(), text.size());
            return 0;
        }
        case Kind::kAllocate: {
            const size_t bytes = static_cast<size_t>(job.argument);
            char* volatile p = static_cast<char*>(std::malloc(bytes));
            if (!p) return 1;
            std::memset(p, 1, bytes);
            WriteHelperOutput(p + bytes - 1, 1);  // the memory is really used
            std::free(p);
            return 0;
        }
        case Kind::kReachOutside: {
            const std::string path = job.path;
            errno = 0;
            Report("open", open(path.c_str(), O_RDONLY));
            Report("create", open((path + "_new").c_str(), O_CREAT | O_WRONLY, 0600));
            Report("socket", socket(AF_INET, SOCK_STREAM, 0));
            char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
            Report("execve", execve("/bin/true", argv, environ));
            Report("fork", fork());
            Report("signal the caller", kill(getppid(), 0));
            Report("write to the caller's file", write(static_cast<int>(job.argument), "x", 1));
            Report("write to stdout", write(1, "x", 1));
            void* code = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            Report("executable memory", code == MAP_FAILED ? -1 : 0);
            return 0;
        }
    }
    return kMaxWorkStatus;
}

[[noreturn]] void ServeTestJob() {
    TestJob job;
    if (!ReadHelperInput(&job, sizeof job)) EndHelper(kHelperBadInput);
    std::vector<char> extra(job.kind == Kind::kEcho ? job.argument : 0);
    if (!ReadHelperInput(extra.data(), extra.size())) EndHelper(kHelperBadInput);
    if (!ConfineThisProcess({job.memory_bytes, job.time_ms})) EndHelper(kHelperNotConfined);
    try {
        EndHelper(RunJob(job, extra));
    } catch (...) {
        EndHelper(kHelperWorkThrew);
    }
}

// ---- the caller's side (the tests) -------------------------------------------------------------

struct HelperRun {
    ConfinedOutcome outcome;
    std::string output;
    double seconds = 0;
};

HelperRun RunJob(TestJob job, size_t capacity = 1024, const std::string& extra = "",
                 size_t input_size = sizeof(TestJob)) {
    if (job.time_ms == 0) job.time_ms = 3000;
    if (job.memory_bytes == 0) job.memory_bytes = 64 * kMiB;
    std::string input(reinterpret_cast<const char*>(&job), sizeof job);
    input.resize(input_size);
    input += extra;
    std::vector<char> out(capacity + 1, '\0');
    const auto start = std::chrono::steady_clock::now();
    HelperRun r;
    r.outcome = RunConfinedHelper(OwnExecutablePath(), {kHelperArgument}, input.data(),
                                  input.size(), {job.memory_bytes, job.time_ms}, out.data(),
                                  capacity);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.output.assign(out.data(), r.outcome.produced);
    return r;
}

TestJob Job(Kind kind, uint64_t argument = 0) {
    TestJob job;
    job.kind = kind;
    job.argument = argument;
    return job;
}

TEST(ConfinedHelper, HandsBackOutputAndStatus) {
    const HelperRun r = RunJob(Job(Kind::kHello));
    EXPECT_EQ(r.outcome.ending, ConfinedEnding::kExited) << r.outcome.detail;
    EXPECT_EQ(r.outcome.exit_code, 7);
    EXPECT_EQ(r.output, "hello");

    // Input and output larger than a pipe holds at once: both sides must keep moving.
    const std::string big = BigText();
    const HelperRun b = RunJob(Job(Kind::kEcho, big.size()), big.size(), big);
    EXPECT_EQ(b.outcome.ending, ConfinedEnding::kExited) << b.outcome.detail;
    EXPECT_EQ(b.outcome.exit_code, 0);
    EXPECT_TRUE(b.output == big);

    const HelperRun clamped = RunJob(Job(Kind::kStatus250));
    EXPECT_EQ(clamped.outcome.exit_code, kMaxWorkStatus) << "statuses above the work's range";
}

TEST(ConfinedHelper, FailuresEndOnlyTheHelper) {
    struct Case {
        const char* what;
        Kind kind;
        uint32_t time_ms;
        ConfinedEnding ending;
        const char* detail;
    } cases[] = {
        {"abort", Kind::kAbort, 0, ConfinedEnding::kCrashed, "killed by signal"},
        {"bad pointer", Kind::kBadPointer, 0, ConfinedEnding::kCrashed, "SIGSEGV"},
        {"exception", Kind::kThrow, 0, ConfinedEnding::kCrashed, "exception"},
        {"endless loop", Kind::kEndlessLoop, 300, ConfinedEnding::kTimedOut,
         "did not finish within 300 ms"},
        {"more output than expected", Kind::kOverflow, 0, ConfinedEnding::kOutputOverflow,
         "more than the 1024 bytes"},
    };
    for (const Case& c : cases) {
        TestJob job = Job(c.kind);
        job.time_ms = c.time_ms;
        const HelperRun r = RunJob(job);
        EXPECT_EQ(r.outcome.ending, c.ending) << c.what << ": " << r.outcome.detail;
        EXPECT_NE(r.outcome.detail.find(c.detail), std::string::npos) << r.outcome.detail;
        EXPECT_LT(r.seconds, 2.5) << c.what;
    }
}

// The work does not run when the helper cannot be started or is not given its whole input.
TEST(ConfinedHelper, NoWorkWithoutAHelperAndItsInput) {
    char out[16];
    const ConfinedOutcome missing = RunConfinedHelper(
        "/nonexistent/helper", {kHelperArgument}, "x", 1, {64 * kMiB, 2000}, out, sizeof out);
    EXPECT_EQ(missing.ending, ConfinedEnding::kNotStarted);
    EXPECT_NE(missing.detail.find("cannot start"), std::string::npos) << missing.detail;

    const HelperRun cut = RunJob(Job(Kind::kHello), 1024, "", sizeof(TestJob) - 1);
    EXPECT_EQ(cut.outcome.ending, ConfinedEnding::kNotStarted) << cut.outcome.detail;
    EXPECT_NE(cut.outcome.detail.find("refused its input"), std::string::npos)
        << cut.outcome.detail;
    EXPECT_EQ(cut.output, "");
}

// Allocation within the limit works; beyond it, it fails (or, under a sanitizer whose allocator
// does not return null, the helper dies).
TEST(ConfinedHelper, MemoryIsLimited) {
    const HelperRun within = RunJob(Job(Kind::kAllocate, 48 * kMiB));
    EXPECT_EQ(within.outcome.ending, ConfinedEnding::kExited) << within.outcome.detail;
    EXPECT_EQ(within.outcome.exit_code, 0);
    const HelperRun beyond = RunJob(Job(Kind::kAllocate, 96 * kMiB));
    EXPECT_TRUE(
        (beyond.outcome.ending == ConfinedEnding::kExited && beyond.outcome.exit_code == 1) ||
        beyond.outcome.ending == ConfinedEnding::kCrashed)
        << beyond.outcome.detail;
}

// Every attempt to reach outside fails (EPERM from the filter, EBADF for descriptors the helper
// does not have); the work writes one line per attempt with the result and errno.
TEST(ConfinedHelper, TheHelperReachesNothingOutside) {
    const std::string path = testing::TempDir() + "sandbox_test_open_me";
    const int opened = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(opened, 0);
    // Out of the way of the numbers the helper keeps (its output sits at 3), and inheritable:
    // the helper must not get it all the same.
    const int ours = fcntl(opened, F_DUPFD, 20);
    close(opened);
    ASSERT_GE(ours, 20);
    TestJob job = Job(Kind::kReachOutside, static_cast<uint64_t>(ours));
    ASSERT_LT(path.size(), sizeof job.path);
    std::strcpy(job.path, path.c_str());
    const HelperRun r = RunJob(job, 4096);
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

// The platform tests' main: a helper for one of the jobs above when started with
// kHelperArgument, the tests otherwise.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], orv::platform::kHelperArgument) == 0) {
        orv::platform::ServeTestJob();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
