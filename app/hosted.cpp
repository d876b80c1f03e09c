#include "app/hosted.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/frame.h"
#include "app/gl_state.h"
#include "app/run_loop.h"
#include "app/settings.h"
#include "core/diagnostics.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "resources/gl_api.h"
#include "resources/memfile.h"

namespace orv {
namespace {

// The frame loop's host in a borrowed window: real time, the window's size followed, no input.
class HostedHost : public RunHost {
public:
    HostedHost(platform::Window& window, const SaverOptions& options)
        : window_(window), options_(options) {}

    void PresentLoadingScreen() override {
        glFinish();
        window_.Swap();
        if (!loadingShown_) Mark("first loading-screen frame shown");
        loadingShown_ = true;
    }

    void StartClocks() { last_ = platform::MonotonicSeconds(); }
    double clockStart() const { return last_; }

    // The run ends on a stop signal or when the owner destroys the window; a new size is taken
    // before the frame is drawn.
    bool KeepRunning() override {
        if (platform::StopRequested()) return false;
        int32_t width = 0, height = 0;
        if (!window_.CurrentSize(&width, &height)) {
            Mark("the window is gone");
            return false;
        }
        const Settings& settings = CurrentSettings();
        if (width > 0 && height > 0 &&
            (static_cast<uint32_t>(width) != settings.width ||
             static_cast<uint32_t>(height) != settings.height)) {
            ResizeView(width, height);
            if (options_.verbose)
                std::fprintf(stderr, "orvello: the window is now %dx%d\n", width, height);
        }
        return true;
    }

    double NextFrameTime() override {
        const double now = platform::MonotonicSeconds();
        const double dt = now - last_;
        last_ = now;
        return dt;
    }

    void ClockTime(int* hour, int* minute, int* second) override {
        platform::LocalTimeOfDay(hour, minute, second);
    }

    bool PresentFrame(uint64_t frame) override {
        window_.Swap();
        while (glGetError() != GL_NO_ERROR) ++glErrors_;
        frames_ = frame;
        if (frame == 1) Mark("first scene frame shown");
        return true;
    }

    void ReportEnd() const {
        if (options_.verbose && frames_ > 0)
            std::fprintf(stderr, "orvello: %llu frames, %llu GL errors\n",
                         static_cast<unsigned long long>(frames_),
                         static_cast<unsigned long long>(glErrors_));
    }

    void Mark(const char* what) const {
        if (!options_.verbose) return;
        std::fprintf(stderr, "orvello: %.3f s: %s\n",
                     platform::MonotonicSeconds() - options_.processStart, what);
    }

private:
    platform::Window& window_;
    const SaverOptions& options_;
    double last_ = 0.0;
    bool loadingShown_ = false;
    uint64_t frames_ = 0, glErrors_ = 0;
};

}  // namespace

bool ParseWindowId(const char* text, uint64_t* id) {
    if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return false;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex && !text[2]) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > UINT32_MAX) return false;
    *id = value;
    return true;
}

int RunHosted(platform::Display& display, uint64_t window_id, const SaverOptions& options) {
    SetDiagnosticsEcho(true);
    platform::CatchStopSignals();
    std::string error;
    std::unique_ptr<platform::Window> window = display.OpenForeignWindow(window_id, &error);
    if (!window) {
        std::fprintf(stderr, "orvello: cannot draw into the window: %s\n", error.c_str());
        return 1;
    }
    Settings& settings = CurrentSettings();
    settings.width = static_cast<uint32_t>(std::max(window->width(), 1));
    settings.height = static_cast<uint32_t>(std::max(window->height(), 1));
    window->MakeCurrent();
    // Vertical sync as the settings say; the window refuses a gamma ramp, so the owner's
    // brightness stays.
    SetDisplayWindow(window.get());

    HostedHost host(*window, options);
    LoadRun(host);
    host.Mark("scene loaded");

    platform::MusicPlayer music;
    MemFile music_file;
    StartMusic(music, music_file);

    host.StartClocks();
    StartRun(static_cast<uint32_t>(static_cast<uint64_t>(host.clockStart() * 1e9)));
    if (!CurrentRun().currentWorld) {
        std::fprintf(stderr, "orvello: warning: the archive has no world; the window stays black\n");
    }
    RunLoop(host);
    host.ReportEnd();

    music.Stop();
    RestoreGammaRamp();
    SetDisplayWindow(nullptr);
    CurrentRun() = SceneRun{};
    return 0;
}

}  // namespace orv
