// Clocks and the local time of day.
#pragma once

namespace orv::platform {

// Seconds from an arbitrary start, monotonic.
double MonotonicSeconds();
// CPU time of the calling thread in seconds.
double ThreadCpuSeconds();
// The current local time of day.
void LocalTimeOfDay(int* hour, int* minute, int* second);

}  // namespace orv::platform
