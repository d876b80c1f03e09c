// The Win32 services against the real system: clocks, files, the registry and the confined
// helper. Sandbox tests start this test program again as the helper (main below serves
// kHelperArgument) and drive it through the real caller's side.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sandbox.h"
#include "platform/settings_store.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

// ---- clocks ------------------------------------------------------------------------------------

TEST(Win32Clock, MonotonicAndCpuClocksAdvance) {
    // MonotonicSeconds is read around a 50 ms sleep; the lower bound of 0.04 leaves room for timer
    // granularity, and the 5 s upper bound catches a clock counting in the wrong unit.
    const double start = MonotonicSeconds();
    // Taken before the busy loop so this thread's CPU time can be compared after it; the sleep
    // adds none.
    const double thread_start = ThreadCpuSeconds();
    Sleep(50);
    const double slept = MonotonicSeconds() - start;
    EXPECT_GE(slept, 0.04);
    EXPECT_LT(slept, 5.0);
    // Busy for a while: CPU time of this thread grows.
    volatile double sink = 0;
    // The loop spins on the clock for 0.2 s, and writing to the volatile sink keeps the compiler
    // from dropping it, so the thread really spends CPU time.
    const double busy_until = MonotonicSeconds() + 0.2;
    while (MonotonicSeconds() < busy_until) sink = sink + 1.0;
    EXPECT_GT(ThreadCpuSeconds(), thread_start);
    double last = MonotonicSeconds();
    // Ten thousand back-to-back reads must never go backwards; ASSERT stops at the first step back
    // instead of reporting thousands.
    for (int i = 0; i < 10000; ++i) {
        const double now = MonotonicSeconds();
        ASSERT_GE(now, last);
        last = now;
    }
    // Starting from -1 shows whether LocalTimeOfDay wrote all three outputs; a second of 60 is
    // accepted for a leap second.
    int h = -1, m = -1, s = -1;
    LocalTimeOfDay(&h, &m, &s);
    EXPECT_TRUE(h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 61) << h << ":" << m << ":" << s;
}

// ---- files -------------------------------------------------------------------------------------

// A fresh folder whose name is not ASCII, so every call must go through wide strings.
class Win32Files : public testing::Test {
  protected:
    // The folder name carries non-ASCII UTF-8 bytes and the process id, so parallel runs do not
    // collide; remove_all clears what an aborted earlier run left before MakeDirectories creates
    // it.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                fs::u8path("orvello-files-\xC3\xBC\xE2\x82\xAC-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(root_);
        ASSERT_TRUE(MakeDirectories(Utf8(root_)));
    }
    // Runs after every test, failed ones too, so temporary trees do not pile up.
    void TearDown() override { fs::remove_all(root_); }

    // Hands paths to the services as UTF-8, the form they take; with C++17's u8string this is a
    // std::string.
    static std::string Utf8(const fs::path& p) { return p.u8string(); }
    // Joins through u8path so a non-ASCII name is read as UTF-8 and not in the narrow code page.
    std::string Path(const std::string& name) const { return Utf8(root_ / fs::u8path(name)); }
    // Reads the whole file in binary mode; a missing file gives an empty string.
    static std::string Contents(const std::string& path) {
        std::ifstream in(fs::u8path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts only the direct children of root_; the write tests use it to see that no temporary
    // file was left beside the target.
    size_t Entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(root_), {}));
    }

    fs::path root_;
};

TEST_F(Win32Files, FoldersAndKinds) {
    // Both separators, a trailing one, and parents that do not exist yet.
    const std::string nested = Path("a") + "/b\\c\\";
    // One call must accept both separators and a trailing one, and create a, b and c together.
    EXPECT_TRUE(MakeDirectories(nested));
    EXPECT_TRUE(IsDirectory(Path("a") + "\\b\\c"));
    EXPECT_TRUE(MakeDirectories(nested)) << "an existing folder is success";
    // An empty path is refused rather than taken as the current folder.
    EXPECT_FALSE(MakeDirectories(""));

    const std::string file = Path("f\xC3\xA9.txt");
    ASSERT_TRUE(AtomicWriteFile(file, "x", nullptr));
    // A regular file where a folder is asked for makes MakeDirectories fail, though the path
    // exists.
    EXPECT_FALSE(MakeDirectories(file)) << "a file is in the way";
    EXPECT_TRUE(IsRegularFile(file));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_FALSE(IsRegularFile(Path("a")));
    EXPECT_FALSE(IsRegularFile(Path("missing")));

    // ChangeDirectory moves the working folder of the whole process, so the relative "b" then
    // resolves inside a.
    ASSERT_TRUE(ChangeDirectory(Path("a")));
    EXPECT_TRUE(IsDirectory("b"));
    EXPECT_EQ(fs::current_path(), root_ / "a");
    EXPECT_FALSE(ChangeDirectory(Path("missing")));
    EXPECT_FALSE(ChangeDirectory(""));
    // Moving back out lets TearDown remove root_, which Windows refuses while it is a process's
    // working folder.
    ASSERT_TRUE(ChangeDirectory(Utf8(fs::temp_directory_path())));
}

TEST_F(Win32Files, AtomicWriteCreatesAndReplaces) {
    const std::string file = Path("settings \xE2\x82\xAC.reg");
    std::string error;
    // The error text goes into the failure message, so a refused write says why.
    ASSERT_TRUE(AtomicWriteFile(file, "first", &error)) << error;
    EXPECT_EQ(Contents(file), "first");
    FileStamp first;
    ASSERT_TRUE(StampFile(file, &first));
    // 5 is the byte length of "first".
    EXPECT_EQ(first.size, 5u);
    // The stamp's time is the Unix epoch's: within a minute of now.
    const int64_t now_s = static_cast<int64_t>(std::time(nullptr));
    // mtime_ns divided by 10^9 gives whole seconds; comparing with time(nullptr) within 60 s
    // catches a stamp left in the Windows file-time epoch instead of the Unix one.
    EXPECT_NEAR(static_cast<double>(first.mtime_ns / 1000000000), static_cast<double>(now_s), 60.0);

    // A hidden, read-only-free old file: replacing keeps its attributes.
    SetFileAttributesW(fs::u8path(file).wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
    // The pause lets the modification time move between the two writes.
    Sleep(20);
    // The new content is far longer than "first", and Contents compares it whole, so any leftover
    // of the old bytes would show.
    const std::string big(200000, 'z');
    ASSERT_TRUE(AtomicWriteFile(file, big, &error)) << error;
    EXPECT_EQ(Contents(file), big);
    // The hidden attribute set on the old file must carry over to the file that replaces it.
    EXPECT_TRUE(GetFileAttributesW(fs::u8path(file).wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN);
    FileStamp second;
    ASSERT_TRUE(StampFile(file, &second));
    EXPECT_EQ(second.size, big.size());
    // Either a new time or a new file identity is enough for the stamp to tell the two versions
    // apart.
    EXPECT_TRUE(second.mtime_ns != first.mtime_ns || second.inode != first.inode);
    // Only the target remains: the temporary file used for the replace must be gone.
    EXPECT_EQ(Entries(), 1u) << "no temporary file is left";

    // Empty content is accepted and leaves a zero-byte file.
    ASSERT_TRUE(AtomicWriteFile(file, "", &error)) << error;
    EXPECT_EQ(Contents(file), "");
}

TEST_F(Win32Files, FailedWriteLeavesNothingBehind) {
    std::string error;
    // The parent folder does not exist, so the write fails, and its error must name the path it
    // could not use.
    EXPECT_FALSE(AtomicWriteFile(Path("no folder") + "\\file", "x", &error));
    EXPECT_NE(error.find("no folder"), std::string::npos) << error;

    // A folder where the file should be cannot be replaced; the folder stays, no temporary file.
    ASSERT_TRUE(MakeDirectories(Path("taken")));
    // Cleared so the next check sees only this call's error.
    error.clear();
    EXPECT_FALSE(AtomicWriteFile(Path("taken"), "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(IsDirectory(Path("taken")));
    // The one entry is the folder "taken" itself; the refused attempt left no temporary file.
    EXPECT_EQ(Entries(), 1u);

    FileStamp stamp;
    // StampFile accepts only regular files: a folder and a missing path both return false.
    EXPECT_FALSE(StampFile(Path("taken"), &stamp));
    EXPECT_FALSE(StampFile(Path("missing"), &stamp));
}

// ---- the registry ------------------------------------------------------------------------------

// A key of its own under HKEY_CURRENT_USER, removed before and after.
class Win32Registry : public testing::Test {
  protected:
    // The same key is kept in two spellings, sub_key_ relative to HKEY_CURRENT_USER for raw
    // registry calls and key_ as the full path the store takes; the process id keeps parallel runs
    // apart, and deleting the tree first removes what a crashed run left.
    void SetUp() override {
        sub_key_ = L"Software\\Brandmoor\\OrvelloTest-" + std::to_wstring(GetCurrentProcessId());
        key_ = "HKEY_CURRENT_USER\\Software\\Brandmoor\\OrvelloTest-" +
               std::to_string(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, sub_key_.c_str());
        store_ = OpenUserSettingsStore(key_);
    }
    // Removes the whole key tree so no test value stays in the user's profile.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, sub_key_.c_str()); }

    // Writes a value straight through the Win32 API with any type and byte count, so tests can
    // plant values the store itself would not write.
    void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, sub_key_.c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::wstring sub_key_;
    std::string key_;
    // The store under test, opened on key_ right after the key was deleted, so each test starts
    // from nothing.
    std::unique_ptr<SettingsStore> store_;
};

TEST_F(Win32Registry, RoundTripKeepsOtherValues) {
    SettingsValues read;
    // The key was just deleted, so the first read reports kNone and not an error.
    EXPECT_EQ(store_->Read(&read).state, SettingsState::kNone);
    EXPECT_EQ(store_->Location(), key_);

    SettingsValues first;
    // 0xFFFFFFFF checks the full unsigned 32-bit range of numbers; "Empty" checks that an empty
    // text survives as a string.
    first.values = {SettingValue::Number("ShowClock", 1), SettingValue::Number("Width", 0xFFFFFFFFu),
                    SettingValue::String("Path", "C:\\Data \xC3\xA9t\xC3\xA9"),
                    SettingValue::String("Empty", "")};
    std::string error;
    ASSERT_TRUE(store_->Write(first, &error, nullptr)) << error;

    // Names compare without case: "showclock" replaces "ShowClock"; Path is not written again
    // and stays.
    SettingsValues second;
    // "showclock" differs from "ShowClock" only in case, so it overwrites that value instead of
    // adding a sixth.
    second.values = {SettingValue::Number("showclock", 0), SettingValue::Number("Gamma", 50)};
    ASSERT_TRUE(store_->Write(second, &error, nullptr)) << error;

    const SettingsRead result = store_->Read(&read);
    ASSERT_EQ(result.state, SettingsState::kLoaded) << result.reason;
    // Five values: ShowClock, Width, Path and Empty from the first write, plus Gamma from the
    // second.
    EXPECT_EQ(read.values.size(), 5u);
    struct Expected {
        const char* name;
        SettingType type;
        uint32_t number;
        const char* text;
    } const expected[] = {
        {"ShowClock", SettingType::kNumber, 0, ""},
        {"Width", SettingType::kNumber, 0xFFFFFFFFu, ""},
        {"Gamma", SettingType::kNumber, 50, ""},
        {"Path", SettingType::kString, 0, "C:\\Data \xC3\xA9t\xC3\xA9"},
        {"Empty", SettingType::kString, 0, ""},
    };
    // Each value is looked up by name and must carry its type, number, text and the key it came
    // from; fields the type does not use are expected at 0 or empty.
    for (const Expected& e : expected) {
        const SettingValue* v = read.Find(e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->type, e.type) << e.name;
        EXPECT_EQ(v->number, e.number) << e.name;
        EXPECT_EQ(v->text, e.text) << e.name;
        EXPECT_EQ(v->origin, key_) << e.name;
    }
}

TEST_F(Win32Registry, OtherValueTypesAreReportedAsSuch) {
    // Short is stored as REG_DWORD but with only 2 bytes, so its size does not fit its type, and
    // the store must report it as kOther.
    const uint16_t short_number = 7;
    const uint64_t qword = 7;
    const unsigned char binary[] = {1, 2, 3, 4};
    const wchar_t expand[] = L"%TEMP%";
    const wchar_t unterminated[] = {L'a', L'b'};
    SetRaw(L"Short", REG_DWORD, &short_number, sizeof short_number);
    SetRaw(L"Wide", REG_QWORD, &qword, sizeof qword);
    SetRaw(L"Bytes", REG_BINARY, binary, sizeof binary);
    SetRaw(L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
    SetRaw(L"Plain", REG_SZ, unterminated, sizeof unterminated);  // no terminator stored

    SettingsValues read;
    ASSERT_EQ(store_->Read(&read).state, SettingsState::kLoaded);
    // Each value whose type or size the store does not model comes back as kOther instead of being
    // dropped or misread.
    for (const char* name : {"Short", "Wide", "Bytes", "Expand"}) {
        const SettingValue* v = read.Find(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->type, SettingType::kOther) << name;
    }
    const SettingValue* plain = read.Find("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->type, SettingType::kString);
    // The reader stops at the stored length, so a REG_SZ without its terminator still yields "ab".
    EXPECT_EQ(plain->text, "ab");

    // A value of another type is replaced whole by a write of the same name; kOther is skipped.
    SettingsValues write;
    SettingValue other;
    other.name = "Bytes";
    other.type = SettingType::kOther;
    // The kOther entry named Bytes rides along in the write and must leave the binary value as it
    // was, while Short becomes a proper number.
    write.values = {SettingValue::Number("Short", 9), other};
    std::string error;
    ASSERT_TRUE(store_->Write(write, &error, nullptr)) << error;
    ASSERT_EQ(store_->Read(&read).state, SettingsState::kLoaded);
    EXPECT_EQ(read.Find("Short")->type, SettingType::kNumber);
    EXPECT_EQ(read.Find("Short")->number, 9u);
    EXPECT_EQ(read.Find("Bytes")->type, SettingType::kOther);
}

TEST_F(Win32Registry, KeyOutsideTheCurrentUserIsRefused) {
    // Only keys under HKEY_CURRENT_USER are accepted: reading reports kUnreadable, and writing
    // fails with an explanation.
    auto store = OpenUserSettingsStore("HKEY_LOCAL_MACHINE\\Software\\Brandmoor\\Orvello");
    SettingsValues values;
    EXPECT_EQ(store->Read(&values).state, SettingsState::kUnreadable);
    values.values = {SettingValue::Number("Width", 1)};
    std::string error;
    EXPECT_FALSE(store->Write(values, &error, nullptr));
    EXPECT_FALSE(error.empty());
}

// ---- the confined helper -----------------------------------------------------------------------

constexpr const char* kHelperArgument = "--win32-sandbox-test-job";

// The values travel as raw bytes inside TestJob from the test to the helper; both sides are this
// same program, so the numbering agrees.
enum class Kind : uint32_t {
    kHello,        // writes "hello", returns 7
    kEcho,         // writes back the bytes that follow the job
    kStatus250,    // returns a status beyond the work's range
    kAbort,        // abort()
    kBadPointer,   // writes through a null pointer
    kThrow,        // throws an exception
    kEndlessLoop,  // never returns
    kOverflow,     // writes 1025 bytes
    kLastWordsThenFault,  // sets a fault handler that writes "last words", then a bad pointer
    kLastWordsThenAbort,  // the same, then abort()
};

// 10 is the byte length of "last words".
void WriteLastWords() { WriteHelperOutput("last words", 10); }

// Sent byte for byte at the head of the helper's input; time_ms is both the caller's limit and the
// one the helper confines itself to.
struct TestJob {
    Kind kind = Kind::kHello;
    uint32_t time_ms = 0;
};

// Runs inside the confined helper; its return value becomes the helper's exit status, and
// WriteHelperOutput carries bytes into the caller's buffer.
int RunJob(const TestJob& job, const std::vector<char>& extra) {
    // Both volatile qualifiers keep the compiler from reasoning about the null write and removing
    // or moving it.
    volatile int* volatile nowhere = nullptr;
    switch (job.kind) {
        case Kind::kHello:
            // 7 marks success; 50 would show that the output could not be written.
            return WriteHelperOutput("hello", 5) ? 7 : 50;
        case Kind::kEcho:
            return WriteHelperOutput(extra.data(), extra.size()) ? 0 : 1;
        case Kind::kStatus250:
            return 250;
        case Kind::kAbort:
            std::abort();
        case Kind::kBadPointer:
            *nowhere = 1;
            return 0;
        case Kind::kThrow:
            throw std::runtime_error("thrown by the work");
        case Kind::kEndlessLoop:
            // Sleeps forever, so only the caller's time limit ends this case.
            for (;;) Sleep(1000);
        case Kind::kLastWordsThenFault:
            // The handler is installed before the fault, so it runs when the fault arrives.
            SetFaultHandler(WriteLastWords);
            *nowhere = 1;
            return 0;
        case Kind::kLastWordsThenAbort:
            SetFaultHandler(WriteLastWords);
            std::abort();
        case Kind::kOverflow: {
            const std::string bytes(1025, 'o');
            // 1025 bytes is one past RunJobConfined's default capacity of 1024.
            return WriteHelperOutput(bytes.data(), bytes.size()) ? 0 : 1;
        }
    }
    // Reached only for a kind that matches no case.
    return 0;
}

[[noreturn]] void ServeTestJob() {
    TestJob job;
    uint32_t extra_size = 0;
    // The input is read in the order RunJobConfined wrote it: the TestJob bytes, a 4-byte extra
    // size, then that many extra bytes; any short read ends the helper with kHelperBadInput.
    if (!ReadHelperInput(&job, sizeof job) || !ReadHelperInput(&extra_size, sizeof extra_size)) {
        EndHelper(kHelperBadInput);
    }
    std::vector<char> extra(extra_size);
    if (!ReadHelperInput(extra.data(), extra.size())) EndHelper(kHelperBadInput);
    // Confinement comes after the input is read and before any work runs; if it cannot be set up,
    // the helper ends with kHelperNotConfined instead of running the work.
    if (!ConfineThisProcess({64u << 20, job.time_ms})) EndHelper(kHelperNotConfined);
    try {
        // RunJob's result is the exit status; an exception escaping the work becomes
        // kHelperWorkThrew, which the caller reports as a crash naming an exception.
        EndHelper(RunJob(job, extra));
    } catch (...) {
        EndHelper(kHelperWorkThrew);
    }
}

// The caller's view of one helper run: how it ended and the bytes it produced.
struct JobRun {
    ConfinedOutcome outcome;
    std::string output;
};

// Builds the input as TestJob, extra size, extra bytes, matching ServeTestJob; the 64 MiB memory
// limit and time_ms go both to the caller's runner and, through TestJob, to the helper's own
// confinement.
JobRun RunJobConfined(Kind kind, uint32_t time_ms = 10000, const std::string& extra = "",
                   size_t capacity = 1024) {
    TestJob job;
    job.kind = kind;
    job.time_ms = time_ms;
    const uint32_t extra_size = static_cast<uint32_t>(extra.size());
    std::string input(reinterpret_cast<const char*>(&job), sizeof job);
    input.append(reinterpret_cast<const char*>(&extra_size), sizeof extra_size);
    input += extra;
    JobRun r;
    // The buffer is sized to capacity for the helper to fill, then trimmed to outcome.produced; a
    // helper writing more than capacity ends as kOutputOverflow.
    r.output.resize(capacity);
    r.outcome = RunConfinedHelper(OwnExecutablePath(), {kHelperArgument}, input.data(),
                                  input.size(), {64u << 20, time_ms}, r.output.data(), capacity);
    r.output.resize(r.outcome.produced);
    return r;
}

TEST(Win32ConfinedHelper, HandsBackOutputAndStatus) {
    const JobRun hello = RunJobConfined(Kind::kHello);
    EXPECT_EQ(hello.outcome.ending, ConfinedEnding::kExited) << hello.outcome.detail;
    // 7 is what kHello returns after a successful write.
    EXPECT_EQ(hello.outcome.exit_code, 7);
    EXPECT_EQ(hello.output, "hello");

    // More than a pipe holds at once, both ways, in no regular pattern.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // i*7 changes every byte and i>>12 shifts the pattern every 4096 bytes, so a lost or repeated
    // block shows: byte 0 is 0, while byte 4096 is (28672 + 1) mod 256 = 1.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 12));
    // Capacity equals the echo's size so none of it is cut, and the 20 s limit leaves time to move
    // over 3 MiB each way.
    const JobRun echo = RunJobConfined(Kind::kEcho, 20000, big, big.size());
    EXPECT_EQ(echo.outcome.ending, ConfinedEnding::kExited) << echo.outcome.detail;
    EXPECT_TRUE(echo.output == big) << echo.output.size() << " bytes came back";

    const JobRun beyond = RunJobConfined(Kind::kStatus250);
    EXPECT_EQ(beyond.outcome.ending, ConfinedEnding::kExited) << beyond.outcome.detail;
    // 250 lies beyond the range a work may return, so the caller reports it clamped to
    // kMaxWorkStatus.
    EXPECT_EQ(beyond.outcome.exit_code, kMaxWorkStatus);
}

TEST(Win32ConfinedHelper, FailuresEndOnlyTheHelper) {
    struct Case {
        const char* name;
        Kind kind;
        uint32_t time_ms;
        ConfinedEnding ending;
        const char* detail;
    } const cases[] = {
        {"abort", Kind::kAbort, 10000, ConfinedEnding::kCrashed, "aborted"},
        {"bad pointer", Kind::kBadPointer, 10000, ConfinedEnding::kCrashed, "access violation"},
        {"exception", Kind::kThrow, 10000, ConfinedEnding::kCrashed, "exception"},
        {"endless loop", Kind::kEndlessLoop, 500, ConfinedEnding::kTimedOut, "within 500 ms"},
        {"overflow", Kind::kOverflow, 10000, ConfinedEnding::kOutputOverflow, "1024 bytes"},
    };
    for (const Case& c : cases) {
        // Subtracting DWORD tick counts stays correct across a wrap of the counter.
        const DWORD start = GetTickCount();
        const JobRun r = RunJobConfined(c.kind, c.time_ms);
        EXPECT_EQ(r.outcome.ending, c.ending) << c.name << ": " << r.outcome.detail;
        EXPECT_NE(r.outcome.detail.find(c.detail), std::string::npos)
            << c.name << ": " << r.outcome.detail;
        // Each case must end well under 8 s, so a crash is noticed at once instead of waiting out
        // its 10 s limit.
        EXPECT_LT(GetTickCount() - start, 8000u) << c.name;
    }
}

// The fault handler speaks once, and the fault still ends the process as it would have.
TEST(Win32Process, LastWordsBeforeAFaultEndsTheProcess) {
    // Each kind installs the handler and then fails; the output must be exactly one "last words",
    // and the detail must still name the original cause.
    for (const auto& [kind, detail] : {std::pair{Kind::kLastWordsThenFault, "access violation"},
                                       std::pair{Kind::kLastWordsThenAbort, "aborted"}}) {
        const JobRun r = RunJobConfined(kind);
        EXPECT_EQ(r.outcome.ending, ConfinedEnding::kCrashed) << r.outcome.detail;
        EXPECT_NE(r.outcome.detail.find(detail), std::string::npos) << r.outcome.detail;
        EXPECT_EQ(r.output, "last words");
    }
}

TEST(Win32Process, MemoryFiguresAndOwnPath) {
    // ExecutablePath and OwnExecutablePath must agree and name a file that exists.
    const std::string own = ExecutablePath();
    EXPECT_TRUE(IsRegularFile(own)) << own;
    EXPECT_EQ(own, OwnExecutablePath());
    const uint64_t before = ResidentBytes();
    EXPECT_GT(before, 0u);
    {
        // Filling 64 MiB with ones touches every page, so resident memory must grow by more than
        // half of it.
        std::vector<char> touched(64u << 20, 1);
        EXPECT_GT(ResidentBytes(), before + (32u << 20));
        EXPECT_GE(PeakResidentBytes(), ResidentBytes());
    }
    // After the block is freed and ReleaseFreeMemory runs, the current figure may fall, but the
    // peak must still reflect the 64 MiB.
    ReleaseFreeMemory();
    EXPECT_GE(PeakResidentBytes(), before + (32u << 20));

    // Nothing has asked to stop yet; after CatchStopSignals, RequestStop must set the flag that
    // StopRequested reads.
    EXPECT_FALSE(StopRequested());
    CatchStopSignals();
    RequestStop();
    EXPECT_TRUE(StopRequested());
}

TEST(Win32ConfinedHelper, ProgramsThatAreNoHelper) {
    char spare[16];
    // A path to no program ends as kNotStarted, with "cannot start" in the detail.
    const ConfinedOutcome missing = RunConfinedHelper("C:\\no\\such\\program.exe", {}, "x", 1,
                                                      {1u << 20, 2000}, spare, sizeof spare);
    EXPECT_EQ(missing.ending, ConfinedEnding::kNotStarted);
    EXPECT_NE(missing.detail.find("cannot start"), std::string::npos) << missing.detail;

    // A helper that is handed half its job refuses it.
    const Kind kind = Kind::kHello;
    // Only sizeof(Kind), 4 bytes, is sent where ServeTestJob first reads the 8-byte TestJob, so
    // that read fails, the helper ends with kHelperBadInput, and the caller reports kNotStarted
    // saying the helper refused its input.
    const ConfinedOutcome cut = RunConfinedHelper(OwnExecutablePath(), {kHelperArgument}, &kind,
                                                  sizeof kind, {1u << 20, 10000}, spare,
                                                  sizeof spare);
    EXPECT_EQ(cut.ending, ConfinedEnding::kNotStarted) << cut.detail;
    EXPECT_NE(cut.detail.find("refused its input"), std::string::npos) << cut.detail;
}

}  // namespace
}  // namespace orv::platform

// Started with kHelperArgument, the process serves one job and ServeTestJob does not return, so
// the helper never runs the tests; any other start is the normal test run.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], orv::platform::kHelperArgument) == 0) {
        orv::platform::ServeTestJob();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
