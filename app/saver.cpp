#include "app/saver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/gl_state.h"
#include "app/run_loop.h"
#include "app/saver_input.h"
#include "app/settings.h"
#include "core/diagnostics.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "resources/gl_api.h"
#include "resources/memfile.h"

namespace orv {
namespace {

// Time between two moments on the monotonic clock.
class PerfTimer {
  public:
    virtual ~PerfTimer() = default;
    void Start() { start_ = platform::MonotonicSeconds(); }
    double Elapsed() {
        lastElapsed_ = platform::MonotonicSeconds() - start_;
        return lastElapsed_;
    }
    double start() const { return start_; }

  private:
    double start_ = 0.0;
    double lastElapsed_ = 0.0;
};

// What the saver changed on the desktop, put back when the run ends however it ends: normal
// return, early failure, or (through the fault handler) a crash.
class DesktopGuard {
  public:
    explicit DesktopGuard(platform::Display& display) : display_(display) {
        active_ = this;
        platform::SetFaultHandler(LastWords);
    }
    ~DesktopGuard() {
        Restore();
        SetDisplayWindow(nullptr);
        platform::SetFaultHandler(nullptr);
        active_ = nullptr;
    }
    DesktopGuard(const DesktopGuard&) = delete;
    DesktopGuard& operator=(const DesktopGuard&) = delete;

    void ModeSwitched() { modeSwitched_ = true; }
    void CursorHidden() { cursorHidden_ = true; }

    // Gamma first (it belongs to the mode in force), then the mode, then the cursor.
    void Restore() {
        RestoreGammaRamp();
        if (modeSwitched_) display_.RestoreModes();
        modeSwitched_ = false;
        if (cursorHidden_) display_.ShowCursor();
        cursorHidden_ = false;
    }

  private:
    static void LastWords() {
        if (active_) active_->Restore();
    }
    static DesktopGuard* active_;
    platform::Display& display_;
    bool modeSwitched_ = false;
    bool cursorHidden_ = false;
};
DesktopGuard* DesktopGuard::active_ = nullptr;

// Prints start-up milestones when asked to.
class Milestones {
  public:
    Milestones(bool on, double start) : on_(on), start_(start) {}
    bool on() const { return on_; }
    void Mark(const char* what) {
        if (!on_) return;
        std::fprintf(stderr, "orvello: %.3f s: %s\n", platform::MonotonicSeconds() - start_, what);
    }

  private:
    bool on_;
    double start_;
};

// The saver as a host of the frame loop: real time, input from the windows, buffer swaps.
class SaverHost : public RunHost {
  public:
    SaverHost(platform::Display& display, platform::Window& main, Milestones& milestones)
        : display_(display),
          main_(main),
          milestones_(milestones),
          input_(CurrentSettings().mouseExit) {}

    void PresentLoadingScreen() override {
        glFinish();
        main_.Swap();
        if (!loadingShown_) milestones_.Mark("first loading-screen frame shown");
        loadingShown_ = true;
    }

    void StartClocks() {
        frameTimer_.Start();
        periodsSeen_ = CurrentRun().ratePeriodsClosed;
    }
    double frameTimerStart() const { return frameTimer_.start(); }

    void CentreCursor() { main_.WarpCursor(main_.width() / 2, main_.height() / 2); }

    bool KeepRunning() override {
        if (platform::StopRequested()) return false;
        platform::Event event;
        while (display_.PollEvent(&event)) {
            if (event.window == main_.id()) input_.OnEvent(event, main_.width(), main_.height());
        }
        const uint32_t periods = CurrentRun().ratePeriodsClosed;
        if (periods != periodsSeen_) {
            periodsSeen_ = periods;
            input_.RatePeriodClosed();
        }
        bool recentre = false;
        const bool ends = input_.EndsRun(&recentre);
        if (recentre) CentreCursor();
        return !ends;
    }

    double NextFrameTime() override {
        const double dt = frameTimer_.Elapsed();
        frameTimer_.Start();
        return dt;
    }

    void ClockTime(int* hour, int* minute, int* second) override {
        platform::LocalTimeOfDay(hour, minute, second);
    }

    bool PresentFrame(uint64_t frame) override {
        main_.Swap();
        // A GL error is a fault of ours: counted, and reported with the run's figures.
        while (glGetError() != GL_NO_ERROR) ++glErrors_;
        frames_ = frame;
        if (frame == 1) {
            milestones_.Mark("first scene frame shown");
            reportStart_ = platform::MonotonicSeconds();
            reportFrames_ = 0;
        } else if (milestones_.on()) {
            ++reportFrames_;
            const double now = platform::MonotonicSeconds();
            if (now - reportStart_ >= 60.0) {
                Report(now);
                reportStart_ = now;
                reportFrames_ = 0;
            }
        }
        return true;
    }

    // The run's figures so far, on stderr.
    void Report(double now) const {
        std::fprintf(stderr,
                     "orvello: %llu frames, %.1f frames/s over the last %.0f s, resident memory "
                     "%.1f MiB, %llu GL errors\n",
                     static_cast<unsigned long long>(frames_),
                     reportFrames_ / std::max(now - reportStart_, 1e-9), now - reportStart_,
                     platform::ResidentBytes() / (1024.0 * 1024.0),
                     static_cast<unsigned long long>(glErrors_));
    }
    void ReportEnd() const {
        if (milestones_.on() && frames_ > 0) Report(platform::MonotonicSeconds());
    }

  private:
    platform::Display& display_;
    platform::Window& main_;
    Milestones& milestones_;
    SaverInput input_;
    PerfTimer frameTimer_;
    uint32_t periodsSeen_ = 0;
    bool loadingShown_ = false;
    uint64_t frames_ = 0, glErrors_ = 0;
    double reportStart_ = 0.0;
    uint64_t reportFrames_ = 0;
};

}  // namespace

void StartMusic(platform::MusicPlayer& player, MemFile& file) {
    const Settings& settings = CurrentSettings();
    if (!settings.enableMusic) return;
    if (!file.Open("music.ogg")) {
        Warn("music.ogg", 0, "no music: the entry cannot be read");
        return;
    }
    std::string error;
    if (!player.Start(file.data(), file.size(), settings.volume, &error)) {
        Warn("music.ogg", 0, "no music: %s", error.c_str());
    }
}

int RunSaver(SaverApp& app, platform::Display& display, const SaverOptions& options) {
    Milestones milestones(options.verbose, options.processStart);
    Settings& settings = CurrentSettings();
    SetDiagnosticsEcho(true);  // what is wrong with the content goes to stderr
    const std::vector<platform::DisplayInfo> displays = display.Displays();

    // The scene's window goes to the first record with a monitor, black ones to the others.
    int main_record = -1;
    for (uint32_t i = 0; i < app.monitors.count; ++i) {
        if (app.monitors.records[i].HasMonitor()) {
            main_record = static_cast<int>(i);
            break;
        }
    }
    if (main_record < 0) {
        std::fprintf(stderr, "orvello: no display to show the saver on\n");
        return 1;
    }

    // Declared before the guard, so that the guard puts the gamma ramp back while the window it
    // belongs to still exists.
    std::vector<std::unique_ptr<platform::Window>> windows;
    DesktopGuard desktop(display);
    platform::CatchStopSignals();
    const MonitorInfo& main_info = app.monitors.records[main_record];
    if (!settings.useDesktop) {
        const platform::DisplayMode mode{static_cast<int32_t>(settings.width),
                                         static_cast<int32_t>(settings.height),
                                         static_cast<int32_t>(settings.depth), 0};
        if (display.SwitchMode(static_cast<size_t>(main_info.display), mode)) {
            desktop.ModeSwitched();
        } else {
            std::fprintf(stderr,
                         "orvello: the display refused %ux%u at %u bits; keeping its mode\n",
                         settings.width, settings.height, settings.depth);
        }
    }
    display.HideCursor();
    desktop.CursorHidden();

    platform::Window* main = nullptr;
    for (uint32_t i = 0; i < app.monitors.count; ++i) {
        MonitorInfo& record = app.monitors.records[i];
        if (!record.HasMonitor()) continue;
        const platform::DisplayInfo& info = displays[static_cast<size_t>(record.display)];
        platform::WindowOptions window_options;
        window_options.title = "Orvello";
        window_options.fullscreen = true;
        window_options.rect = info.rect;
        if (static_cast<int>(i) == main_record) {
            // The scene covers the primary display: at the desktop's size, or at the mode the
            // settings switched to.
            window_options.rect.right =
                window_options.rect.left + static_cast<int32_t>(settings.width);
            window_options.rect.bottom =
                window_options.rect.top + static_cast<int32_t>(settings.height);
            window_options.openGL = true;
        }
        std::string error;
        std::unique_ptr<platform::Window> window = display.OpenWindow(window_options, &error);
        if (!window) {
            std::fprintf(stderr, "orvello: cannot open a window: %s\n", error.c_str());
            return 1;
        }
        record.window = window.get();
        if (window_options.openGL) main = window.get();
        windows.push_back(std::move(window));
    }
    milestones.Mark("windows open");

    // The drawing follows the window the system really gave us.
    settings.width = static_cast<uint32_t>(main->width());
    settings.height = static_cast<uint32_t>(main->height());
    // The black windows first, the scene's last, so that it keeps the keyboard.
    for (auto& window : windows) {
        if (window.get() != main) window->Show(false);
    }
    main->Show(true);
    main->MakeCurrent();
    SetDisplayWindow(main);

    SaverHost host(display, *main, milestones);
    LoadRun(host);
    milestones.Mark("scene loaded");

    platform::MusicPlayer music;
    MemFile music_file;
    StartMusic(music, music_file);

    host.StartClocks();
    // Every run flies another path: the generator is seeded from the clock.
    StartRun(static_cast<uint32_t>(static_cast<uint64_t>(host.frameTimerStart() * 1e9)));
    if (!CurrentRun().currentWorld) {
        std::fprintf(stderr,
                     "orvello: warning: the archive has no world; the screen stays black\n");
    }
    host.CentreCursor();
    RunLoop(host);
    host.ReportEnd();

    // Stop point: the music, then the gamma ramp, then the scene.
    music.Stop();
    desktop.Restore();
    CurrentRun() = SceneRun{};
    return 0;
}

}  // namespace orv
