/*
 * Turns a confined job into bytes and back, and finds the function that does each kind of work.
 * Built-in kinds come from a fixed table; work the program provides or a test adds goes into a map
 * filled at start-up, which FindConfinedWork checks only after the table. EncodeConfinedJob writes
 * a fixed little-endian header followed by the input bytes. DecodeConfinedJobHeader checks the
 * magic, version, header size and bounds before it fills the job, and leaves reading the input to
 * its caller.
 */
#include "resources/confined_job.h"

#include <cstring>
#include <map>
#include <utility>

#include "resources/rar_reader.h"

namespace orv {
namespace {

// The kinds of work the engine does in confinement, and who does them.
struct WorkEntry {
    ConfinedWorkKind kind;
    ConfinedWorkFunction work;
};
// Searched before the added map, so a kind listed here is always served by the engine's own work.
constexpr WorkEntry kWork[] = {
    {ConfinedWorkKind::kUnpackRarEntry, UnpackRarEntryWork},
};

// Kinds the engine names whose work the program provides.
constexpr ConfinedWorkKind kProvidedKinds[] = {ConfinedWorkKind::kDecodeMusic};

// Work added at start-up: provided by the program, or a test's own.
std::map<uint32_t, ConfinedWorkFunction>& AddedWork() {
    // A function-local static, so work added from static initializers in other files finds the map
    // already constructed.
    static std::map<uint32_t, ConfinedWorkFunction> work;
    return work;
}

constexpr unsigned char kMagic[4] = {'O', 'r', 'v', 'J'};
constexpr uint32_t kFormatVersion = 1;

void Put32(unsigned char* p, uint32_t v) {
    // Byte i holds bits 8i to 8i+7: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t Get32(const unsigned char* p) {
    uint32_t v = 0;
    // Reads from the last byte down, shifting left each time, so 04 03 02 01 gives back
    // 0x01020304.
    for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
uint64_t Get64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Where the fields sit in the header.
constexpr size_t kAtVersion = 4, kAtHeaderSize = 8, kAtKind = 12, kAtTime = 16, kAtMemory = 24,
                 kAtCapacity = 32, kAtInputSize = 40, kAtParameters = 48;
// 48 + 8 * 4 = 80, so the four parameters end exactly at the header's end.
static_assert(kAtParameters + 8 * kConfinedJobParameters == kConfinedJobHeaderSize);

}  // namespace

ConfinedWorkFunction FindConfinedWork(uint32_t kind) {
    for (const WorkEntry& w : kWork) {
        if (static_cast<uint32_t>(w.kind) == kind) return w.work;
    }
    const auto it = AddedWork().find(kind);
    return it == AddedWork().end() ? nullptr : it->second;
}

bool ProvideConfinedWork(ConfinedWorkKind kind, ConfinedWorkFunction work) {
    bool provided = false;
    for (const ConfinedWorkKind k : kProvidedKinds) provided = provided || k == kind;
    if (!provided || !work) return false;
    // emplace's second is false when the kind already has work, so the first provider stays.
    return AddedWork().emplace(static_cast<uint32_t>(kind), work).second;
}

bool AddConfinedWork(uint32_t kind, ConfinedWorkFunction work) {
    // Kinds below 1000 are refused, so a test cannot take an engine kind.
    if (kind < kFirstTestWorkKind || !work) return false;
    return AddedWork().emplace(kind, work).second;
}

std::vector<unsigned char> EncodeConfinedJob(const ConfinedJob& job) {
    // The vector starts zeroed, so bytes 20 to 23, between the 4-byte time and the memory field,
    // stay zero.
    std::vector<unsigned char> bytes(kConfinedJobHeaderSize + job.input.size());
    unsigned char* h = bytes.data();
    std::memcpy(h, kMagic, sizeof kMagic);
    Put32(h + kAtVersion, kFormatVersion);
    Put32(h + kAtHeaderSize, static_cast<uint32_t>(kConfinedJobHeaderSize));
    Put32(h + kAtKind, job.kind);
    Put32(h + kAtTime, job.time_ms);
    Put64(h + kAtMemory, job.memory_bytes);
    Put64(h + kAtCapacity, job.capacity);
    Put64(h + kAtInputSize, job.input.size());
    for (size_t i = 0; i < kConfinedJobParameters; ++i) {
        Put64(h + kAtParameters + 8 * i, job.parameters[i]);
    }
    // Skipped when empty, since an empty vector's data() may be null.
    if (!job.input.empty()) {
        std::memcpy(h + kConfinedJobHeaderSize, job.input.data(), job.input.size());
    }
    return bytes;
}

bool DecodeConfinedJobHeader(const unsigned char* h, size_t size, ConfinedJob* job,
                             uint64_t* input_size, std::string* why) {
    if (!h || size < kConfinedJobHeaderSize) {
        *why = "the job header is cut short";
        return false;
    }
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) {
        *why = "not a confined job";
        return false;
    }
    // The header size is checked as well, so a header with another layout is refused even under
    // the same version.
    if (Get32(h + kAtVersion) != kFormatVersion ||
        Get32(h + kAtHeaderSize) != kConfinedJobHeaderSize) {
        *why = "a confined job of another format version";
        return false;
    }
    const uint64_t memory = Get64(h + kAtMemory);
    const uint64_t capacity = Get64(h + kAtCapacity);
    const uint64_t input = Get64(h + kAtInputSize);
    const uint32_t time_ms = Get32(h + kAtTime);
    // All bounds are checked before anything is stored, so on failure `job` is left untouched.
    if (memory > kMaxConfinedMemoryBytes || capacity > kMaxConfinedOutputBytes ||
        input > kMaxConfinedInputBytes || time_ms > kMaxConfinedTimeMs) {
        *why = "the job's sizes or limits are out of bounds";
        return false;
    }
    job->kind = Get32(h + kAtKind);
    job->time_ms = time_ms;
    job->memory_bytes = memory;
    // Capacity is at most 320 MiB here, so the narrowing keeps its value.
    job->capacity = static_cast<size_t>(capacity);
    for (size_t i = 0; i < kConfinedJobParameters; ++i) {
        job->parameters[i] = Get64(h + kAtParameters + 8 * i);
    }
    *input_size = input;
    return true;
}

}  // namespace orv
