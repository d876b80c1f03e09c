/*
 * Runs a real-time mode from load to teardown: RealtimeHost supplies the loop's clock, swaps and
 * counts, and RunRealtime orders the steps around it. Frame times are differences of successive
 * monotonic readings, so StartClocks must come before the first NextFrameTime, or that first time
 * covers everything since the clock's origin. PresentFrame keeps a window of frames and a start
 * time that Report turns into a rate. RunRealtime loads, starts music, seeds from the clock,
 * loops, then stops the music, puts back the display and clears the run.
 */
#include "app/realtime_host.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/confined_music.h"
#include "app/frame.h"
#include "app/gl_state.h"
#include "app/settings.h"
#include "core/diagnostics.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "resources/gl_api.h"
#include "resources/memfile.h"

namespace orv {

// Times are relative to processStart: a milestone 1.25 s after start prints "1.250 s".
void MarkMilestone(const SaverOptions& options, const char* what) {
    if (!options.verbose) return;
    ReportNotice("%.3f s: %s", platform::MonotonicSeconds() - options.processStart, what);
}

RealtimeHost::RealtimeHost(platform::Window& window, const SaverOptions& options,
                           Figures figures)
    : window_(window), options_(options), figures_(figures) {}

void RealtimeHost::PresentLoadingScreen() {
    // Waits for the loading frame's GL commands to complete before the swap; the milestone is
    // marked only on the first call.
    glFinish();
    window_.Swap();
    if (!loadingShown_) Mark("first loading-screen frame shown");
    loadingShown_ = true;
}

bool RealtimeHost::KeepRunning() {
    // A stop signal is checked first, so ModeKeepsRunning is not asked once one has come.
    if (platform::StopRequested()) return false;
    return ModeKeepsRunning();
}

void RealtimeHost::StartClocks() { clockStart_ = last_ = platform::MonotonicSeconds(); }

// Returns the time since the previous call, or since StartClocks for the first frame: readings of
// 10.00 then 10.02 give 0.02 s.
double RealtimeHost::NextFrameTime() {
    const double now = platform::MonotonicSeconds();
    const double dt = now - last_;
    last_ = now;
    return dt;
}

void RealtimeHost::ClockTime(int* hour, int* minute, int* second) {
    platform::LocalTimeOfDay(hour, minute, second);
}

bool RealtimeHost::PresentFrame(uint64_t frame) {
    window_.Swap();
    // A GL error is a fault of ours: counted, and reported with the run's figures.
    while (glGetError() != GL_NO_ERROR) ++glErrors_;
    frames_ = frame;
    // Frame 1 restarts the report window, so the per-minute rate leaves out loading; after that
    // frames are counted and, once 60 s have passed, Report prints and the window restarts at
    // `now`.
    if (frame == 1) {
        Mark("first scene frame shown");
        reportStart_ = platform::MonotonicSeconds();
        reportFrames_ = 0;
    } else if (options_.verbose && figures_ == Figures::kEveryMinute) {
        ++reportFrames_;
        const double now = platform::MonotonicSeconds();
        if (now - reportStart_ >= 60.0) {
            Report(now);
            reportStart_ = now;
            reportFrames_ = 0;
        }
    }
    // Always true: this host ends runs only through KeepRunning.
    return true;
}

void RealtimeHost::PutBack() { RestoreGammaRamp(CurrentRun().display); }

// The divisor is at least 1e-9 s, so a window of zero length cannot divide by zero; 1200 frames
// over 60 s prints 20.0 frames/s.
void RealtimeHost::Report(double now) const {
    ReportNotice("%llu frames, %.1f frames/s over the last %.0f s, resident memory %.1f MiB, %llu "
                 "GL errors",
                 static_cast<unsigned long long>(frames_),
                 reportFrames_ / std::max(now - reportStart_, 1e-9), now - reportStart_,
                 platform::ResidentBytes() / (1024.0 * 1024.0),
                 static_cast<unsigned long long>(glErrors_));
}

void RealtimeHost::ReportEnd() const {
    // Nothing is printed when no frame was presented.
    if (!options_.verbose || frames_ == 0) return;
    if (figures_ == Figures::kEveryMinute) {
        Report(platform::MonotonicSeconds());
    } else {
        ReportNotice("%llu frames, %llu GL errors", static_cast<unsigned long long>(frames_),
                     static_cast<unsigned long long>(glErrors_));
    }
}

void StartMusic(platform::MusicPlayer& player, MemFile& file) {
    const Settings& settings = CurrentSettings();
    if (!settings.enableMusic) return;
    // The entry is read into the caller's `file`, which must outlive playback, since the
    // in-process path plays from file.data().
    if (!file.Open("music.ogg")) {
        Warn("music.ogg", 0, "no music: the entry cannot be read");
        return;
    }
    std::string error;
    bool started = false;
    // StartDecodesSafely chooses in-process streaming or a whole decode in a confined helper whose
    // samples are moved into the player; a failure on either path leaves `error` set for the one
    // warning below.
    if (platform::MusicPlayer::StartDecodesSafely()) {
        // Decoded as it plays, in this process.
        started = player.Start(file.data(), file.size(), settings.volume, &error);
    } else {
        // Decoded whole in a confined helper first, then played from memory.
        DecodedMusic music;
        started = DecodeMusicConfined(file.data(), file.size(), settings.volume, &music,
                                      &error) &&
                  player.StartSamples(std::move(music.samples), music.channels, music.rate,
                                      &error);
    }
    if (!started) Warn("music.ogg", 0, "no music: %s", error.c_str());
}

int RunRealtime(RealtimeHost& host, const char* what_stays_black) {
    LoadRun(host);
    host.Mark("scene loaded");

    platform::MusicPlayer music;
    MemFile music_file;
    StartMusic(music, music_file);

    host.StartClocks();
    // The seed is the clock start in nanoseconds cut to its low 32 bits: 12.5 s gives 12500000000,
    // which wraps to 3910065408.
    StartRun(static_cast<uint32_t>(static_cast<uint64_t>(host.clockStart() * 1e9)));
    if (!CurrentRun().currentWorld) {
        ReportWarning("the archive has no world; %s stays black", what_stays_black);
    }
    host.BeforeFirstFrame();
    RunLoop(host);
    host.ReportEnd();

    // Stop point: the music, then what the mode changed on the display, then the scene.
    music.Stop();
    // PutBack comes after the music stops and before the run is cleared, since the default PutBack
    // reads CurrentRun().display.
    host.PutBack();
    // Resetting to a default SceneRun drops the loaded scene and all run state.
    CurrentRun() = SceneRun{};
    return 0;
}

}  // namespace orv
