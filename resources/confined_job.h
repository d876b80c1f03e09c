// Work that must not run in the program's own process.
//
// Compressed archive entries are unpacked by a third-party library with a record of memory-safety
// faults, and every archive is untrusted. The reader therefore does not unpack them itself: it
// describes the unpacking as a job (work over bytes it already holds, an output buffer, limits)
// and hands it to a runner that the program installs at start-up, which runs the work in a
// confined process and reports how it went. With no runner installed, compressed entries are
// refused; only stored entries, read without the library, are available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/services.h"

namespace orv {

// Hands output bytes back from the work; false once nobody reads them any more.
using ConfinedWrite = std::function<bool(const void* bytes, size_t count)>;

struct ConfinedJob {
    std::string name;  // what the work is for (the archive entry), for messages
    // Runs in the confined process over data captured before it started; writes its output
    // through `write` and returns a status from 0 (success) to 99.
    std::function<int(const ConfinedWrite& write)> work;
    uint64_t memory_bytes = 0;        // memory the work may use
    uint32_t time_ms = 0;             // wall-clock time it may take
    unsigned char* output = nullptr;  // receives the output, at most `capacity` bytes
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

}  // namespace orv
