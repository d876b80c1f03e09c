// The ordinary build: GL calls go straight to the driver and nothing is counted.
#include "platform/gl_call_counts.h"

namespace orv::platform {

bool GlCallCountsAvailable() { return false; }

GlCallCounts CurrentGlCallCounts() { return {}; }

}  // namespace orv::platform
