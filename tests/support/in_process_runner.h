// A runner for confined work that runs it in the calling process, unconfined. For the fuzzer and
// the measurements only: there a fault in the work must reach the sanitizers and the fuzzer, or
// the cost of the work must be seen without the process around it. Programs install the confined
// runner (app/platform_services.h).
#pragma once

#include <cstring>

#include "resources/confined_job.h"

namespace orv::test {

inline ConfinedResult RunInProcess(const ConfinedJob& job) {
    ConfinedResult r;
    const ConfinedWorkFunction work = FindConfinedWork(job.kind);
    if (!work) {
        r.failure = "is of a kind nobody does";
        return r;
    }
    bool overflow = false;
    r.status = work(job, [&](const void* bytes, size_t count) {
        if (count > job.capacity - r.produced) {
            overflow = true;
            return false;
        }
        std::memcpy(job.output + r.produced, bytes, count);
        r.produced += count;
        return true;
    });
    r.finished = !overflow;
    if (overflow) r.failure = "wrote more than expected";
    return r;
}

}  // namespace orv::test
