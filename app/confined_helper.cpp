#include "app/confined_helper.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/confined_music.h"
#include "platform/sandbox.h"

namespace orv {
namespace {

bool& ServesJobs() {
    static bool serves = false;
    return serves;
}

// The helper's side of a job, up to the status the process ends with. The job arrives from our
// own caller, but it is read as untrusted all the same: the header is checked before any size in
// it is used, and the input is taken only as far as it really arrives.
int ServeJob() {
    unsigned char header[kConfinedJobHeaderSize];
    if (!platform::ReadHelperInput(header, sizeof header)) return platform::kHelperBadInput;
    ConfinedJob job;
    uint64_t input_size = 0;
    std::string why;
    if (!DecodeConfinedJobHeader(header, sizeof header, &job, &input_size, &why)) {
        return platform::kHelperBadInput;
    }
    const ConfinedWorkFunction work = FindConfinedWork(job.kind);
    if (!work) return platform::kHelperBadInput;
    constexpr size_t kChunk = 1 << 20;
    while (job.input.size() < input_size) {
        const size_t at = job.input.size();
        const size_t take =
            input_size - at < kChunk ? static_cast<size_t>(input_size - at) : kChunk;
        job.input.resize(at + take);
        if (!platform::ReadHelperInput(job.input.data() + at, take)) {
            return platform::kHelperBadInput;
        }
    }
    platform::ConfinementLimits limits;
    limits.memory_bytes = job.memory_bytes;
    limits.time_ms = job.time_ms;
    if (!platform::ConfineThisProcess(limits)) return platform::kHelperNotConfined;
    int status = platform::kMaxWorkStatus;
    try {
        status = work(job, platform::WriteHelperOutput);
    } catch (...) {
        return platform::kHelperWorkThrew;
    }
    return status < 0 || status > platform::kMaxWorkStatus ? platform::kMaxWorkStatus : status;
}

}  // namespace

void ServeConfinedJobIfAsked(int argc, char** argv) {
    if (argc >= 2 && argv[1] && std::strcmp(argv[1], kConfinedJobArgument) == 0) {
        // The work the program provides for kinds the engine names but cannot do itself.
        ProvideMusicWork();
        platform::EndHelper(ServeJob());
    }
    ServesJobs() = true;
}

ConfinedResult RunConfinedJobInHelper(const ConfinedJob& job) {
    ConfinedResult r;
    if (!ServesJobs()) {
        // The helper would be this program run normally, with an argument it does not know.
        r.failure = "could not be run: this program does not serve confined jobs";
        return r;
    }
    const std::vector<unsigned char> bytes = EncodeConfinedJob(job);
    platform::ConfinementLimits limits;
    limits.memory_bytes = job.memory_bytes;
    limits.time_ms = job.time_ms;
    const platform::ConfinedOutcome o = platform::RunConfinedHelper(
        platform::OwnExecutablePath(), {kConfinedJobArgument}, bytes.data(), bytes.size(), limits,
        job.output, job.capacity);
    r.finished = o.ending == platform::ConfinedEnding::kExited;
    r.status = o.exit_code;
    r.produced = o.produced;
    if (!r.finished) r.failure = o.detail;
    return r;
}

}  // namespace orv
