// Running work on untrusted bytes in a confined child process, so that a fault in code we cannot
// vouch for (a third-party decoder) ends that process and not the caller.
//
// The child is a fork of the caller: the work finds its input in memory, already read. Before it
// runs, the child drops every file descriptor but its output pipe and stderr, takes limits on
// address space and CPU time, and installs a system call filter that leaves it only memory
// management, writing to those two descriptors and exiting: it cannot open a file, start a
// program or reach the network. The caller reads the output up to a deadline and kills the
// child when the deadline passes or when it writes more than the caller expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orv::platform {

struct ConfinementLimits {
    uint64_t memory_bytes = 0;  // address space the work may add to what the process already maps
    uint32_t time_ms = 0;       // wall-clock deadline; the CPU time limit is set from it
};

enum class ConfinedEnding {
    kExited,          // the work returned; exit_code holds its value
    kCrashed,         // a signal or an exception ended the work
    kTimedOut,        // the deadline passed and the child was killed
    kOutputOverflow,  // it wrote more than the output can hold and was killed
    kNotStarted,      // the child could not be created or confined; the work did not run
};

struct ConfinedOutcome {
    ConfinedEnding ending = ConfinedEnding::kNotStarted;
    int exit_code = 0;    // kExited
    int signal = 0;       // kCrashed by a signal
    size_t produced = 0;  // bytes of output received, whatever the ending
    std::string detail;   // what happened, as a phrase for a message ("killed by signal 6 (...)")
};

// Hands bytes back to the caller; false once the caller stopped reading.
using ConfinedWrite = std::function<bool(const void* bytes, size_t count)>;
// The work: runs in the child, returns its exit status, 0 to kMaxWorkStatus.
using ConfinedWork = std::function<int(const ConfinedWrite& write)>;
constexpr int kMaxWorkStatus = 99;

// Runs `work` in a confined child and puts its output in `output` (at most `capacity` bytes).
// Blocks until the child has ended and been reaped, or the deadline has passed and it was killed.
ConfinedOutcome RunConfined(const ConfinedWork& work, const ConfinementLimits& limits, void* output,
                            size_t capacity);

}  // namespace orv::platform
