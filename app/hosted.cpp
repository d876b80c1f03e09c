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
#include "app/realtime_host.h"
#include "core/diagnostics.h"
#include "platform/process.h"

namespace orv {
namespace {

// The frame loop's host in a borrowed window: the window's size followed, no input.
class HostedHost : public RealtimeHost {
  public:
    HostedHost(platform::Window& window, const SaverOptions& options)
        : RealtimeHost(window, options, Figures::kEndCount) {}

    // The run ends when the owner destroys the window; a new size is taken before the frame
    // is drawn.
    bool ModeKeepsRunning() override {
        int32_t width = 0, height = 0;
        if (!window_.CurrentSize(&width, &height)) {
            Mark("the window is gone");
            return false;
        }
        SceneRun& run = CurrentRun();
        if (width > 0 && height > 0 && (width != run.viewWidth || height != run.viewHeight)) {
            run.viewWidth = width;
            run.viewHeight = height;
            ResizeView(width, height);
            if (options_.verbose)
                ReportNotice("the window is now %dx%d", width, height);
        }
        return true;
    }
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
        ReportError("cannot draw into the window: %s", error.c_str());
        return 1;
    }
    SceneRun& run = CurrentRun();
    run.viewWidth = std::max(window->width(), 1);
    run.viewHeight = std::max(window->height(), 1);
    window->MakeCurrent();
    // Vertical sync as the settings say; the window refuses a gamma ramp, so the owner's
    // brightness stays.
    run.display = DisplayTarget{window.get()};

    HostedHost host(*window, options);
    return RunRealtime(host, "the window");
}

}  // namespace orv
