// What the process costs the machine.
#pragma once

#include <cstdint>

namespace orv::platform {

// Peak resident memory of the process, in bytes.
uint64_t PeakResidentBytes();

}  // namespace orv::platform
