#include "app/saver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/gl_state.h"
#include "app/realtime_host.h"
#include "app/saver_input.h"
#include "app/settings.h"
#include "core/diagnostics.h"
#include "platform/process.h"

namespace orv {
namespace {

// What the saver changed on the desktop, put back when the run ends however it ends: normal
// return, early failure, or (through the fault handler) a crash.
class DesktopGuard {
  public:
    // `screen` is the run's display window, whose brightness ramp is put back.
    DesktopGuard(platform::Display& display, DisplayTarget& screen)
        : display_(display), screen_(screen) {
        active_ = this;
        platform::SetFaultHandler(LastWords);
    }
    ~DesktopGuard() {
        Restore();
        screen_ = DisplayTarget{};
        platform::SetFaultHandler(nullptr);
        active_ = nullptr;
    }
    DesktopGuard(const DesktopGuard&) = delete;
    DesktopGuard& operator=(const DesktopGuard&) = delete;

    void ModeSwitched() { modeSwitched_ = true; }
    void CursorHidden() { cursorHidden_ = true; }

    // Gamma first (it belongs to the mode in force), then the mode, then the cursor.
    void Restore() {
        RestoreGammaRamp(screen_);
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
    DisplayTarget& screen_;
    bool modeSwitched_ = false;
    bool cursorHidden_ = false;
};
DesktopGuard* DesktopGuard::active_ = nullptr;

// The saver as a host of the frame loop: input from the windows ends it, and at the end the
// desktop is put back.
class SaverHost : public RealtimeHost {
  public:
    SaverHost(platform::Display& display, platform::Window& main, const SaverOptions& options,
              DesktopGuard& desktop)
        : RealtimeHost(main, options, Figures::kEveryMinute),
          display_(display),
          desktop_(desktop),
          input_(CurrentSettings().mouseExit) {}

    void BeforeFirstFrame() override {
        periodsSeen_ = CurrentRun().ratePeriodsClosed;
        CentreCursor();
    }

    bool ModeKeepsRunning() override {
        platform::Event event;
        while (display_.PollEvent(&event)) {
            if (event.window == window_.id())
                input_.OnEvent(event, window_.width(), window_.height());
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

    // The gamma ramp, the display mode and the cursor.
    void PutBack() override { desktop_.Restore(); }

  private:
    void CentreCursor() { window_.WarpCursor(window_.width() / 2, window_.height() / 2); }

    platform::Display& display_;
    DesktopGuard& desktop_;
    SaverInput input_;
    uint32_t periodsSeen_ = 0;
};

}  // namespace

int RunSaver(const SaverApp& app, platform::Display& display, const SaverOptions& options) {
    const Settings& settings = CurrentSettings();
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
        ReportError("no display to show the saver on");
        return 1;
    }

    // Declared before the guard, so that the guard puts the gamma ramp back while the window it
    // belongs to still exists.
    std::vector<std::unique_ptr<platform::Window>> windows;
    SceneRun& run = CurrentRun();
    DesktopGuard desktop(display, run.display);
    platform::CatchStopSignals();
    const MonitorInfo& main_info = app.monitors.records[main_record];
    if (!settings.useDesktop) {
        const platform::DisplayMode mode{static_cast<int32_t>(settings.width),
                                         static_cast<int32_t>(settings.height),
                                         static_cast<int32_t>(settings.depth), 0};
        if (display.SwitchMode(static_cast<size_t>(main_info.display), mode)) {
            desktop.ModeSwitched();
        } else {
            ReportNotice("the display refused %ux%u at %u bits; keeping its mode", settings.width,
                         settings.height, settings.depth);
        }
    }
    display.HideCursor();
    desktop.CursorHidden();

    platform::Window* main = nullptr;
    for (uint32_t i = 0; i < app.monitors.count; ++i) {
        const MonitorInfo& record = app.monitors.records[i];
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
            ReportError("cannot open a window: %s", error.c_str());
            return 1;
        }
        if (window_options.openGL) main = window.get();
        windows.push_back(std::move(window));
    }
    MarkMilestone(options, "windows open");

    // The drawing follows the window the system really gave us.
    run.viewWidth = main->width();
    run.viewHeight = main->height();
    // The black windows first, the scene's last, so that it keeps the keyboard.
    for (auto& window : windows) {
        if (window.get() != main) window->Show(false);
    }
    main->Show(true);
    main->MakeCurrent();
    run.display = DisplayTarget{main};

    SaverHost host(display, *main, options, desktop);
    return RunRealtime(host, "the screen");
}

}  // namespace orv
