// The frame loop's host for the runs that show the scene in a window as it happens: the
// full-screen saver and the hosted run (--root, --window-id). Both take their frame times from
// the monotonic clock and the clock's time from the local time of day, swap the window's
// buffers, count GL errors and print their milestones when asked to; what ends the run, and
// what the mode puts back at the end, each mode supplies itself.
#pragma once

#include <cstdint>

#include "app/run_loop.h"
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

// With --verbose, "orvello: <seconds since the program started> s: <what>" on stderr.
void MarkMilestone(const SaverOptions& options, const char* what);

class RealtimeHost : public RunHost {
  public:
    // How much the run tells about itself with --verbose, besides its milestones.
    enum class Figures : uint8_t {
        kEndCount,     // at the end only: frames drawn and GL errors
        kEveryMinute,  // frame rate, resident memory and GL errors once a minute and at the end
    };

    // Shows frames in `window` (not owned), whose GL context is current.
    RealtimeHost(platform::Window& window, const SaverOptions& options, Figures figures);

    void PresentLoadingScreen() override;
    // Ends the run on a stop signal (SIGTERM, SIGINT, SIGHUP), else as the mode says.
    bool KeepRunning() final;
    double NextFrameTime() override;
    void ClockTime(int* hour, int* minute, int* second) override;
    bool PresentFrame(uint64_t frame) override;

    // Asked before every frame once no stop signal has come; false ends the run.
    virtual bool ModeKeepsRunning() = 0;
    // Called just before the first frame (after the run has started).
    virtual void BeforeFirstFrame() {}
    // Puts back what the run changed on the display, once the loop is over and the music has
    // stopped: by default the brightness ramp of the run's window.
    virtual void PutBack();

    // Starts the frame clock; the time it started, in seconds on the monotonic clock.
    void StartClocks();
    double clockStart() const { return clockStart_; }

    void Mark(const char* what) const { MarkMilestone(options_, what); }
    // The run's figures at its end, with --verbose.
    void ReportEnd() const;

  protected:
    platform::Window& window_;
    const SaverOptions& options_;

  private:
    // The figures of the run so far, on stderr.
    void Report(double now) const;

    const Figures figures_;
    double clockStart_ = 0.0, last_ = 0.0;
    bool loadingShown_ = false;
    uint64_t frames_ = 0, glErrors_ = 0;
    double reportStart_ = 0.0;
    uint64_t reportFrames_ = 0;
};

// The run of a real-time mode from the loaded scene to its end, once the host's window is
// open, current and the run's display window and view size are set: the scene loaded (the
// loading screen shown in the window), the music started, the run started with a seed from the
// clock (every run flies another path), a warning that `what_stays_black` stays black when the
// archive has no world, the frames until the host stops them, then the music stopped, the host's PutBack and
// the run cleared. Returns the process exit status, 0.
int RunRealtime(RealtimeHost& host, const char* what_stays_black);

// "music.ogg" from the archive (read into `file`, which must outlive the music), looped at the
// Volume setting when EnableMusic is on; silence with one warning when anything fails. Where the
// player's own decoder cannot be trusted with it (MusicPlayer::StartDecodesSafely), the stream is
// decoded whole in a confined helper first (app/confined_music.h) and played from memory.
void StartMusic(platform::MusicPlayer& player, MemFile& file);

}  // namespace orv
