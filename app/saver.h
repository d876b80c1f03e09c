// The full-screen saver: the scene on the primary display, a black window on every other one,
// the frame loop until the user (or a signal) ends it, and the desktop put back as it was.
#pragma once

#include "app/command_line.h"
#include "app/realtime_host.h"
#include "platform/display.h"

namespace orv {

// Runs the saver on `display` with the monitor table of `app` and the current settings (the
// archive path set). Returns the process exit status: 0 when the run ended as it should (input,
// signal), 1 when it could not start; the display mode, cursor and gamma ramp are put back on
// every way out.
int RunSaver(const SaverApp& app, platform::Display& display, const SaverOptions& options);

}  // namespace orv
