// The process itself: what it costs the machine, where its program lives, and the signals that
// end it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::platform {

// Peak resident memory of the process, in bytes.
uint64_t PeakResidentBytes();
// Resident memory now, in bytes (0 when it cannot be read).
uint64_t ResidentBytes();
// Hands the free pages of the heap back to the system, so that ResidentBytes() follows the
// memory in use rather than the most the heap ever held.
void ReleaseFreeMemory();

// The full path of the running program ("" when it cannot be found).
std::string ExecutablePath();

// Opens `url` in the user's web browser (xdg-open on the free desktops) and does not wait for
// it. False when no browser could be started.
bool OpenInBrowser(const std::string& url);

// The program's arguments in UTF-8, the program itself first, when the system hands them over
// in a form main()'s argv loses something of: on Windows, the wide command line split by the
// system's rules (argv there is in the ANSI code page). Empty where argv is exact (POSIX).
std::vector<std::string> CommandLineArguments();

// From now on SIGTERM, SIGINT and SIGHUP only set a flag that StopRequested() reports, so the
// program can end through its ordinary shutdown (the desktop's state put back) and exit 0.
void CatchStopSignals();
bool StopRequested();
// Sets the flag a stop signal sets: for requests that come another way (the end of the session
// reaching a window on Windows).
void RequestStop();

// Calls `last_words` once when the process is about to die of a fault (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), then lets the signal do what it does by default. It runs inside the signal
// handler: keep it to putting back what must not stay (gamma ramp, display mode). Null removes
// it.
void SetFaultHandler(void (*last_words)());

}  // namespace orv::platform
