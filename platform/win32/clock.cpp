/*
 * Reads the clocks on Windows: a monotonic time in seconds from the performance counter, the CPU
 * seconds (kernel plus user) spent by the process or by the calling thread, each 0 when the system
 * query fails, and the local hour, minute and second.
 */
#include "platform/clock.h"

#include <windows.h>

#include <cstdint>

namespace orv::platform {
namespace {

// FILETIME durations count 100-nanosecond ticks.
double Seconds(const FILETIME& kernel, const FILETIME& user) {
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // Kernel and user time are added before scaling, e.g. 10,000,000 plus 5,000,000 ticks gives
    // 1.5 seconds.
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

}  // namespace

double MonotonicSeconds() {
    // The frequency is fixed at boot; read it once.
    static const double seconds_per_tick = [] {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        // A frequency of zero or less gives a factor of 0, so MonotonicSeconds then returns 0
        // instead of dividing by zero.
        return frequency.QuadPart > 0 ? 1.0 / static_cast<double>(frequency.QuadPart) : 0.0;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * seconds_per_tick;
}

double ProcessCpuSeconds() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0.0;
    return Seconds(kernel, user);
}

double ThreadCpuSeconds() {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0.0;
    return Seconds(kernel, user);
}

void LocalTimeOfDay(int* hour, int* minute, int* second) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    *hour = local.wHour;
    *minute = local.wMinute;
    *second = local.wSecond;
}

}  // namespace orv::platform
