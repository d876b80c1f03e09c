/*
 * Reads the POSIX clocks: monotonic seconds for timing intervals, the calling thread's CPU
 * seconds, and the local wall-clock time of day.
 */
#include "platform/clock.h"

#include <time.h>

namespace orv::platform {
namespace {

double Seconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

}  // namespace

double MonotonicSeconds() { return Seconds(CLOCK_MONOTONIC); }

double ThreadCpuSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

void LocalTimeOfDay(int* hour, int* minute, int* second) {
    const time_t now = time(nullptr);
    tm local{};
    // localtime_r fills the caller's struct, so no shared static result is involved.
    localtime_r(&now, &local);
    *hour = local.tm_hour;
    *minute = local.tm_min;
    *second = local.tm_sec;
}

}  // namespace orv::platform
