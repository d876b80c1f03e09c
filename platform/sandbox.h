// Running work on untrusted bytes in a confined helper process, so that a fault in code we cannot
// vouch for (a third-party decoder) ends that process and not the caller.
//
// The helper is a program started afresh (in practice the running program's own executable,
// OwnExecutablePath(), with an argument that sends it to its helper mode): it shares no memory
// with the caller, so the work has to be described as bytes. The two sides:
//
// - The caller, RunConfinedHelper: starts the helper, feeds it the input bytes, reads its output
//   up to a deadline and kills it when the deadline passes or when it writes more than the caller
//   expects; then reports how it ended.
// - The helper: reads its whole input (ReadHelperInput), then confines itself
//   (ConfineThisProcess) before it looks at those bytes: it drops every file descriptor but its
//   output and stderr, takes limits on address space and CPU time, and installs a system call
//   filter that leaves it only memory management, writing to those two descriptors and exiting:
//   it cannot open a file, start a program or reach the network. It writes its output with
//   WriteHelperOutput and ends with EndHelper(status).
//
// What the input bytes mean is the business of the program on both sides; nothing here knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::platform {

struct ConfinementLimits {
    uint64_t memory_bytes = 0;  // address space the work may add to what the helper maps once
                                // it has read its input
    uint32_t time_ms = 0;       // wall-clock deadline; the CPU time limit is set from it
};

enum class ConfinedEnding {
    kExited,          // the work returned; exit_code holds its value
    kCrashed,         // a signal or an exception ended the work
    kTimedOut,        // the deadline passed and the helper was killed
    kOutputOverflow,  // it wrote more than the output can hold and was killed
    kNotStarted,      // the helper could not be started, fed or confined; the work did not run
};

struct ConfinedOutcome {
    ConfinedEnding ending = ConfinedEnding::kNotStarted;
    int exit_code = 0;    // kExited
    int signal = 0;       // kCrashed by a signal
    size_t produced = 0;  // bytes of output received, whatever the ending
    std::string detail;   // what happened, as a phrase for a message ("killed by signal 6 (...)")
};

// Exit statuses of a helper: the work's own from 0 to kMaxWorkStatus, and the helper's reasons
// for not running the work (or not finishing it) above.
constexpr int kMaxWorkStatus = 99;
constexpr int kHelperNotConfined = 100;  // ConfineThisProcess failed
constexpr int kHelperWorkThrew = 101;    // the work ended with an exception
constexpr int kHelperBadInput = 102;     // the input was cut short or made no sense

// ---- the caller's side -------------------------------------------------------------------------

// The path that starts the running program's own executable again.
std::string OwnExecutablePath();

// Starts `program` with `arguments` (argv[1] on) as a helper, hands it `input` (`input_size`
// bytes), and puts its output in `output` (at most `capacity` bytes). Blocks until the helper
// has ended and been reaped, or the deadline has passed and it was killed. The deadline covers
// the helper's start and its reading of the input too.
ConfinedOutcome RunConfinedHelper(const std::string& program,
                                  const std::vector<std::string>& arguments, const void* input,
                                  size_t input_size, const ConfinementLimits& limits, void* output,
                                  size_t capacity);

// ---- the helper's side -------------------------------------------------------------------------

// Reads exactly `count` bytes of the input; false when the input ends (or fails) before.
bool ReadHelperInput(void* bytes, size_t count);

// Confines this process as described above. Must come after the input has been read (reading is
// no longer possible afterwards) and before the work touches it. False when some part of the
// confinement was refused; the helper must then end without running the work
// (EndHelper(kHelperNotConfined)).
bool ConfineThisProcess(const ConfinementLimits& limits);

// Hands output bytes back to the caller; false once the caller stopped reading.
bool WriteHelperOutput(const void* bytes, size_t count);

// Ends the helper at once with `status` (no exit handlers: they may make calls the filter
// refuses). Statuses beyond 0..kHelperBadInput are reported as kMaxWorkStatus.
[[noreturn]] void EndHelper(int status);

}  // namespace orv::platform
