// Work that must not run in the program's own process.
//
// Compressed archive entries are unpacked by a third-party library with a record of memory-safety
// faults, and every archive is untrusted. The reader therefore does not unpack them itself: it
// describes the unpacking as a job, as data (a kind of work from the table below, the input
// bytes, a few numbers, limits, an output buffer), and hands it to a runner that the program
// installs at start-up. The runner sends the job (EncodeConfinedJob) to a confined helper
// process, which decodes it (DecodeConfinedJobHeader), looks the work up by its kind
// (FindConfinedWork), runs it and hands the output back; the runner reports how it went. With no
// runner installed, compressed entries are refused; only stored entries, read without the
// library, are available.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/services.h"

namespace orv {

// Kinds of confined work. The numbers travel in the job's header: a number, once given, keeps
// its meaning.
enum class ConfinedWorkKind : uint32_t {
    // Unpacks one RAR entry. Input: an archive holding that entry alone (marker, main header,
    // the entry's header and packed data); parameters[0]: the offset of the entry's header in
    // it; parameters[1]: the entry's unpacked size. Output: the unpacked bytes.
    kUnpackRarEntry = 1,
    // Decodes a whole Ogg Vorbis stream (the music) to 16-bit samples. Input: the stream;
    // parameters[0]: the volume in percent, applied as the player would. Output: the decoded
    // loop in the format the program gives it. The decoder lives in the platform layer, so the
    // program provides this work (ProvideConfinedWork).
    kDecodeMusic = 2,
};
// Kinds from this number up are free for tests to add (AddConfinedWork).
constexpr uint32_t kFirstTestWorkKind = 1000;

constexpr size_t kConfinedJobParameters = 4;

struct ConfinedJob {
    std::string name;  // what the work is for (the archive entry), for messages; not sent
    uint32_t kind = 0;                 // a ConfinedWorkKind, or a test's kind
    std::vector<unsigned char> input;  // the bytes the work reads
    std::array<uint64_t, kConfinedJobParameters> parameters{};  // numbers whose meaning the kind
                                                                // gives
    uint64_t memory_bytes = 0;        // memory the work may use
    uint32_t time_ms = 0;             // wall-clock time it may take
    unsigned char* output = nullptr;  // receives the output, at most `capacity` bytes (caller)
    size_t capacity = 0;              // writing more than this fails the job
};

struct ConfinedResult {
    bool finished = false;  // the work returned its status; otherwise it was stopped or never ran
    int status = 0;         // the work's status, when finished
    size_t produced = 0;    // bytes placed in the output
    std::string failure;    // why it did not finish: "was killed by signal 11 (...)", ...
};

// The runner is the services table's runConfined (core/services.h); with none, such work is
// refused.

// ---- the work --------------------------------------------------------------------------------

// Hands output bytes back from the work; false once nobody reads them any more.
using ConfinedWrite = std::function<bool(const void* bytes, size_t count)>;

// The work of one kind. Runs in the confined process over the job as it arrived there (every
// length and number in it is untrusted); writes its output through `write` and returns a status
// from 0 (success) to 99.
using ConfinedWorkFunction = int (*)(const ConfinedJob& job, const ConfinedWrite& write);

// The work for `kind`; nullptr for a kind nobody does.
ConfinedWorkFunction FindConfinedWork(uint32_t kind);

// Provides the work of one of the kinds above that the engine cannot do itself because it needs
// something only the program has (kDecodeMusic). Call before a helper serves its job
// (ServeConfinedJobIfAsked does). False when the engine does that kind itself, the kind is not
// one of the kinds above, or it is already provided.
bool ProvideConfinedWork(ConfinedWorkKind kind, ConfinedWorkFunction work);

// Adds the work of a test's own kind (kFirstTestWorkKind and up); false when the kind is out of
// that range or taken. Call before main (from a static initializer), so that the program's
// helper finds it too.
bool AddConfinedWork(uint32_t kind, ConfinedWorkFunction work);

// ---- the job as bytes --------------------------------------------------------------------------
//
// A fixed header (little-endian: magic "OrvJ", format version, header size, kind, time, memory,
// output capacity, input size, parameters) followed by the input bytes.

constexpr size_t kConfinedJobHeaderSize = 80;
// Bounds a helper holds a header to: no job of ours comes near them.
constexpr uint64_t kMaxConfinedInputBytes = 320ull << 20;
constexpr uint64_t kMaxConfinedMemoryBytes = 1ull << 30;
constexpr uint64_t kMaxConfinedOutputBytes = 320ull << 20;
constexpr uint32_t kMaxConfinedTimeMs = 10 * 60 * 1000;

// The job's header and input, ready to be sent.
std::vector<unsigned char> EncodeConfinedJob(const ConfinedJob& job);

// Reads a header into `job` (kind, limits, capacity, parameters) and the size of the input that
// follows it into `input_size`. False, with the reason in `why`, for anything but a header of
// this format and version whose sizes and limits are within the bounds above.
bool DecodeConfinedJobHeader(const unsigned char* header, size_t size, ConfinedJob* job,
                             uint64_t* input_size, std::string* why);

}  // namespace orv
