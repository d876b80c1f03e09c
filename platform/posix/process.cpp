#include "platform/process.h"

#include <sys/resource.h>

namespace orv::platform {

uint64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024u;  // Linux reports kilobytes
}

}  // namespace orv::platform
