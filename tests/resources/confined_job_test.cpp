// Confined jobs as bytes: the header a helper reads survives any bytes, and the helper refuses a
// job it cannot read whole or whose kind nobody does, without running any work.
#include "resources/confined_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/confined_helper.h"
#include "platform/sandbox.h"
#include "resources/rar_reader.h"

namespace orv {
namespace {

ConfinedJob SampleJob() {
    ConfinedJob job;
    job.name = "sample";
    job.kind = static_cast<uint32_t>(ConfinedWorkKind::kUnpackRarEntry);
    job.input = {1, 2, 3, 4, 5};
    job.parameters = {20, 0x1122334455667788ull, 0, 7};
    job.memory_bytes = 320ull << 20;
    job.time_ms = 2500;
    job.capacity = 40372;
    return job;
}

TEST(ConfinedJobBytes, HeaderAndInputComeBackAsSent) {
    const ConfinedJob sent = SampleJob();
    const std::vector<unsigned char> bytes = EncodeConfinedJob(sent);
    ASSERT_EQ(bytes.size(), kConfinedJobHeaderSize + sent.input.size());
    ConfinedJob got;
    uint64_t input_size = 0;
    std::string why;
    ASSERT_TRUE(DecodeConfinedJobHeader(bytes.data(), bytes.size(), &got, &input_size, &why))
        << why;
    EXPECT_EQ(got.kind, sent.kind);
    EXPECT_EQ(got.parameters, sent.parameters);
    EXPECT_EQ(got.memory_bytes, sent.memory_bytes);
    EXPECT_EQ(got.time_ms, sent.time_ms);
    EXPECT_EQ(got.capacity, sent.capacity);
    EXPECT_EQ(input_size, sent.input.size());
    EXPECT_TRUE(std::equal(sent.input.begin(), sent.input.end(),
                           bytes.begin() + kConfinedJobHeaderSize));
}

// Each case spoils one field of a good header (offset, bytes written there little-endian).
TEST(ConfinedJobBytes, HeadersOutOfFormatOrBoundsAreRefused) {
    struct Case {
        const char* what;
        size_t at;
        uint64_t value;
        size_t width;
    } cases[] = {
        {"magic", 0, 0x4A767250, 4},  // "PrvJ"
        {"format version", 4, 2, 4},
        {"header size", 8, kConfinedJobHeaderSize + 8, 4},
        {"time", 16, kMaxConfinedTimeMs + 1ull, 4},
        {"memory", 24, kMaxConfinedMemoryBytes + 1, 8},
        {"output capacity", 32, kMaxConfinedOutputBytes + 1, 8},
        {"input size", 40, kMaxConfinedInputBytes + 1, 8},
        {"input size near 2^64", 40, ~0ull, 8},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = EncodeConfinedJob(SampleJob());
        for (size_t i = 0; i < c.width; ++i) bytes[c.at + i] = static_cast<unsigned char>(c.value >> (8 * i));
        ConfinedJob job;
        uint64_t input_size = 0;
        std::string why;
        EXPECT_FALSE(DecodeConfinedJobHeader(bytes.data(), bytes.size(), &job, &input_size, &why))
            << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    const std::vector<unsigned char> bytes = EncodeConfinedJob(SampleJob());
    ConfinedJob job;
    uint64_t input_size = 0;
    std::string why;
    EXPECT_FALSE(DecodeConfinedJobHeader(bytes.data(), kConfinedJobHeaderSize - 1, &job,
                                         &input_size, &why));
    EXPECT_FALSE(DecodeConfinedJobHeader(nullptr, 0, &job, &input_size, &why));
}

// The unpacker's own numbers come from the job too: ones that point nowhere are refused.
TEST(ConfinedJobBytes, TheUnpackerRefusesNumbersOutsideItsInput) {
    ConfinedJob job = SampleJob();
    size_t written = 0;
    const ConfinedWrite count = [&written](const void*, size_t n) {
        written += n;
        return true;
    };
    const uint64_t bad[][2] = {{0, 10}, {job.input.size(), 10}, {~0ull, 10}, {5, 0}};
    for (const auto& p : bad) {
        job.parameters[0] = p[0];
        job.parameters[1] = p[1];
        EXPECT_EQ(UnpackRarEntryWork(job, count), 3) << p[0] << " " << p[1];
    }
    EXPECT_EQ(written, 0u);
}

// A job cut short, or of a kind nobody does, reaches no work: the helper refuses it.
TEST(ConfinedJobBytes, TheHelperRefusesJobsItCannotRun) {
    unsigned char out[16];
    const platform::ConfinementLimits limits{64u << 20, 3000};
    const std::vector<unsigned char> whole = EncodeConfinedJob(SampleJob());
    for (const size_t sent : {size_t{0}, kConfinedJobHeaderSize - 1, whole.size() - 1}) {
        const platform::ConfinedOutcome o =
            platform::RunConfinedHelper(platform::OwnExecutablePath(), {kConfinedJobArgument},
                                        whole.data(), sent, limits, out, sizeof out);
        EXPECT_EQ(o.ending, platform::ConfinedEnding::kNotStarted) << sent << ": " << o.detail;
        EXPECT_NE(o.detail.find("refused its input"), std::string::npos) << o.detail;
    }
    ConfinedJob unknown = SampleJob();
    unknown.kind = kFirstTestWorkKind - 1;
    unknown.output = out;
    unknown.capacity = sizeof out;
    const ConfinedResult r = RunConfinedJobInHelper(unknown);
    EXPECT_FALSE(r.finished);
    EXPECT_NE(r.failure.find("refused its input"), std::string::npos) << r.failure;
}

// Only the kinds the engine leaves to the program can be provided, each once: the program cannot
// replace the engine's own work or take a test's kinds this way.
TEST(ConfinedJobBytes, OnlyKindsLeftToTheProgramCanBeProvided) {
    const ConfinedWorkFunction work = [](const ConfinedJob&, const ConfinedWrite&) { return 0; };
    EXPECT_FALSE(ProvideConfinedWork(ConfinedWorkKind::kUnpackRarEntry, work));
    EXPECT_EQ(FindConfinedWork(static_cast<uint32_t>(ConfinedWorkKind::kUnpackRarEntry)),
              UnpackRarEntryWork);
    EXPECT_FALSE(ProvideConfinedWork(static_cast<ConfinedWorkKind>(kFirstTestWorkKind), work));
    EXPECT_FALSE(ProvideConfinedWork(ConfinedWorkKind::kDecodeMusic, nullptr));
    EXPECT_TRUE(ProvideConfinedWork(ConfinedWorkKind::kDecodeMusic, work));
    EXPECT_FALSE(ProvideConfinedWork(ConfinedWorkKind::kDecodeMusic, work));
    EXPECT_EQ(FindConfinedWork(static_cast<uint32_t>(ConfinedWorkKind::kDecodeMusic)), work);
}

}  // namespace
}  // namespace orv
