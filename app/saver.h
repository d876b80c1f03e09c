// The full-screen saver: the scene on the primary display, a black window on every other one,
// the frame loop until the user (or a signal) ends it, and the desktop put back as it was.
#pragma once

#include "app/command_line.h"
#include "platform/audio.h"
#include "platform/display.h"

namespace orv {

class MemFile;

struct SaverOptions {
    // Start-up milestones with their times on stderr, then once a minute the frame rate,
    // resident memory and GL errors of the run, and a summary at the end.
    bool verbose = false;
    double processStart = 0.0;  // platform::MonotonicSeconds() when the program started
};

// Runs the saver on `display` with the monitor table of `app` and the current settings (the
// archive path set). Returns the process exit status: 0 when the run ended as it should (input,
// signal), 1 when it could not start; the display mode, cursor and gamma ramp are put back on
// every way out.
int RunSaver(SaverApp& app, platform::Display& display, const SaverOptions& options);

// "music.ogg" from the archive (read into `file`, which must outlive the music), looped at the
// Volume setting when EnableMusic is on; silence with one warning when anything fails.
void StartMusic(platform::MusicPlayer& player, MemFile& file);

}  // namespace orv
