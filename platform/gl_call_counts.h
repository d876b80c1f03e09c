// How many GL calls the process has made and how many vertices they sent, for the frame
// profile. Only a build configured with ORVELLO_GL_COUNTS=ON counts: it links wrappers around
// the GL entry points the engine uses into the program. Other builds report the counts as
// unavailable and pay nothing.
#pragma once

#include <cstdint>

namespace orv::platform {

struct GlCallCounts {
    // Calls made by the program itself, glCallList included.
    uint64_t calls = 0;
    // Calls run from display lists by those glCallList calls (counted once, when each list was
    // compiled, and charged to every call of the list).
    uint64_t listCalls = 0;
    // glVertex calls, made directly or from display lists.
    uint64_t vertices = 0;
};

// False when this build does not count (the counts then stay zero).
bool GlCallCountsAvailable();

// The totals since the program started.
GlCallCounts CurrentGlCallCounts();

}  // namespace orv::platform
