// Confined jobs (resources/confined_job.h) run by a helper process of the program itself: the
// runner starts the running program's own executable again with kConfinedJobArgument and sends
// it the job; that process serves the job and ends. Every program that installs the runner
// (ConnectPlatformServices, ConnectConfinedUnpacker) calls ServeConfinedJobIfAsked first thing in
// main; until it has, the runner refuses all jobs.
#pragma once

#include "resources/confined_job.h"

namespace orv {

// The hidden argument that starts a program as the helper for one job.
constexpr const char* kConfinedJobArgument = "--confined-job";

// When argv[1] is kConfinedJobArgument: reads the job from the caller, confines this process,
// runs the job's work, hands the output back and ends the process with the work's status (it
// never returns). Otherwise it notes that this program serves jobs and returns.
void ServeConfinedJobIfAsked(int argc, char** argv);

// The runner: runs `job` in a helper process started from this program's executable.
ConfinedResult RunConfinedJobInHelper(const ConfinedJob& job);

}  // namespace orv
