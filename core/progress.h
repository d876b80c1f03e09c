// Loading progress. Loaders call ReportLoadProgress() after each loaded texture and each scene
// object; it reaches the table's loadProgress entry (core/services.h), through which the program
// shows its loading screen. Tools leave the entry empty or count calls.
#pragma once

namespace orv {

void ReportLoadProgress();

}  // namespace orv
