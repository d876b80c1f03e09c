/*
 * Calls the installed loadProgress hook, if any, once per report.
 */
#include "core/progress.h"

#include "core/services.h"

namespace orv {

void ReportLoadProgress() {
    if (const auto progress = EngineServices().loadProgress) progress();
}

}  // namespace orv
