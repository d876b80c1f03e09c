// The scene drawn into a window that another program owns: a screen-saver daemon's window (or
// the root window) handed over with --window-id or --root. The owner decides everything about
// the window and when the run ends; we only draw, at the window's size as it changes.
#pragma once

#include <cstdint>

#include "app/saver.h"
#include "platform/display.h"

namespace orv {

// Runs the scene in window `window_id` (platform::kRootWindow for the root window) with the
// current settings (the archive path set) until SIGTERM, SIGINT or SIGHUP, or until the window
// is destroyed. No display mode, cursor, input grab or gamma ramp is touched, and input never
// ends the run. The music plays as in the saver. Returns the process exit status: 0 after a
// normal end, 1 when the window cannot be drawn into.
int RunHosted(platform::Display& display, uint64_t window_id, const SaverOptions& options);

// The window id of $XSCREENSAVER_WINDOW-style text: decimal or "0x" hexadecimal, the whole
// text, not 0. False for anything else.
bool ParseWindowId(const char* text, uint64_t* id);

}  // namespace orv
