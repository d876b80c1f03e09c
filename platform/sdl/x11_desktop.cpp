/*
 * Answers desktop questions over a private Xlib connection: Xinerama screen rectangles, RandR's
 * primary output, the default depth, and the gamma ramps of the CRTCs covering a point. Open
 * checks $DISPLAY, connects, and records whether RandR 1.2 or later is present; the RandR paths
 * return empty or false without it. The gamma calls walk the CRTCs at a point through ForCrtcsAt
 * under a TrappedErrors scope, so a CRTC that vanishes mid-walk gives false instead of ending the
 * process. Ramps are moved between 256 levels a channel and the device's size by RampFromDevice
 * and RampToDevice, and RampInUse rejects ramps with a flat channel.
 */
#include "platform/sdl/x11_desktop.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace orv::platform {
namespace {

// Xlib's default error handler ends the process. A CRTC can vanish between listing it and
// using it (a monitor unplugged), so requests that may fail run under a handler that only
// notes the failure. The handler is process-wide; it is put back at once.
bool g_x_error = false;
int NoteXError(::Display*, XErrorEvent*) {
    g_x_error = true;
    return 0;
}

class TrappedErrors {
  public:
    explicit TrappedErrors(::Display* display) : display_(display) {
        // Syncing before the handler is swapped makes errors from earlier requests reach the old
        // handler instead of being counted against this scope.
        XSync(display_, False);
        g_x_error = false;
        previous_ = XSetErrorHandler(NoteXError);
    }
    ~TrappedErrors() { XSetErrorHandler(previous_); }
    // Waits for the server to answer everything sent so far; true if nothing failed.
    bool Ok() {
        // X errors arrive asynchronously, so without this round trip a failure from the last
        // requests could be reported only after the old handler is back.
        XSync(display_, False);
        return !g_x_error;
    }

  private:
    ::Display* display_;
    int (*previous_)(::Display*, XErrorEvent*);
};

// Right and bottom edges are excluded, and a CRTC whose mode is None is disabled and contains
// nothing. A CRTC at x 1920 with width 1920 covers x 1920 to 3839; x 3840 belongs to its
// neighbour.
bool Contains(const XRRCrtcInfo& crtc, int32_t x, int32_t y) {
    return crtc.mode != None && x >= crtc.x && y >= crtc.y &&
           x < crtc.x + static_cast<int32_t>(crtc.width) &&
           y < crtc.y + static_cast<int32_t>(crtc.height);
}

}  // namespace

struct X11Desktop::Connection {
    ::Display* display = nullptr;
    bool randr = false;  // RandR 1.2 or later: CRTCs with their own ramps
    ~Connection() {
        if (display) XCloseDisplay(display);
    }

    // Calls `use(crtc id, info)` for each active CRTC that shows (x, y), until it returns true.
    template <typename Use>
    void ForCrtcsAt(int32_t x, int32_t y, Use use) {
        if (!randr) return;
        const ::Window root = DefaultRootWindow(display);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        if (!resources) return;
        for (int i = 0; i < resources->ncrtc; ++i) {
            XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
            if (!info) continue;
            // `use` runs only for CRTCs containing the point, and the info is freed before any
            // break.
            const bool done = Contains(*info, x, y) && use(resources->crtcs[i]);
            XRRFreeCrtcInfo(info);
            if (done) break;
        }
        XRRFreeScreenResources(resources);
    }

    // The CRTC's ramp resampled to 256 levels; false when it has none.
    bool ReadRamp(RRCrtc crtc, GammaRamp* ramp) {
        const int size = XRRGetCrtcGammaSize(display, crtc);
        // A ramp of fewer than two entries is treated as no ramp at all.
        if (size < 2) return false;
        XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, crtc);
        if (!gamma) return false;
        // A reply whose size disagrees with the reported gamma size is a failure, and `ramp` is
        // then left untouched.
        bool ok = gamma->size == size;
        if (ok) {
            *ramp =
                RampFromDevice(gamma->red, gamma->green, gamma->blue, static_cast<size_t>(size));
        }
        XRRFreeGamma(gamma);
        // When the sizes matched, `ramp` has been overwritten even if the result is false because
        // a channel is flat.
        return ok && RampInUse(*ramp);
    }
};

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}
X11Desktop::~X11Desktop() = default;

std::unique_ptr<X11Desktop> X11Desktop::Open(std::string* error) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        *error = "no X display: DISPLAY is not set";
        return nullptr;
    }
    // If XOpenDisplay fails, the Connection destructor sees a null display and closes nothing.
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(name);
    if (!connection->display) {
        *error = std::string("cannot connect to the X display \"") + name + "\"";
        return nullptr;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // The version is queried only when the extension exists; 1.2 is required for per-CRTC gamma.
    connection->randr = XRRQueryExtension(connection->display, &event_base, &error_base) &&
                        XRRQueryVersion(connection->display, &major, &minor) &&
                        (major > 1 || (major == 1 && minor >= 2));
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection)));
}

std::vector<Rect> X11Desktop::XineramaScreens() {
    std::vector<Rect> screens;
    int event_base = 0, error_base = 0;
    if (!XineramaQueryExtension(x_->display, &event_base, &error_base) ||
        !XineramaIsActive(x_->display)) {
        return screens;
    }
    int count = 0;
    XineramaScreenInfo* info = XineramaQueryScreens(x_->display, &count);
    for (int i = 0; i < count; ++i) {
        // Empty screens are skipped, and each rectangle is stored as left, top, right, bottom with
        // the right and bottom edges exclusive.
        if (info[i].width <= 0 || info[i].height <= 0) continue;
        screens.push_back({info[i].x_org, info[i].y_org, info[i].x_org + info[i].width,
                           info[i].y_org + info[i].height});
    }
    // The query can return null with a count of zero, so the free is guarded.
    if (info) XFree(info);
    return screens;
}

bool X11Desktop::PrimaryOutput(Rect* rect) {
    if (!x_->randr) return false;
    ::Display* display = x_->display;
    const ::Window root = DefaultRootWindow(display);
    // None here means no primary output has been set.
    const RROutput primary = XRRGetOutputPrimary(display, root);
    if (primary == None) return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return false;
    bool found = false;
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary);
    if (output && output->crtc != None) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
        // A disabled or zero-sized CRTC counts as the primary showing nothing.
        if (crtc && crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
            *rect = {crtc->x, crtc->y, crtc->x + static_cast<int32_t>(crtc->width),
                     crtc->y + static_cast<int32_t>(crtc->height)};
            found = true;
        }
        if (crtc) XRRFreeCrtcInfo(crtc);
    }
    if (output) XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return found;
}

int32_t X11Desktop::ScreenDepth() {
    return DefaultDepth(x_->display, DefaultScreen(x_->display));
}

bool X11Desktop::GetGammaRamp(int32_t x, int32_t y, GammaRamp* ramp) {
    TrappedErrors errors(x_->display);
    bool found = false;
    // Returning `found` stops the walk at the first CRTC with a ramp in use. A CRTC with a flat
    // ramp lets the walk go on, but may leave its values in `ramp`.
    x_->ForCrtcsAt(x, y, [&](RRCrtc crtc) {
        found = x_->ReadRamp(crtc, ramp);
        return found;
    });
    // Any X error during the walk makes the result false, even after a ramp was found.
    return errors.Ok() && found;
}

bool X11Desktop::SetGammaRamp(int32_t x, int32_t y, const GammaRamp& ramp) {
    TrappedErrors errors(x_->display);
    int loaded = 0;
    x_->ForCrtcsAt(x, y, [&](RRCrtc crtc) {
        GammaRamp current;
        // CRTCs with an unreadable or flat ramp are skipped, as in GetGammaRamp.
        if (!x_->ReadRamp(crtc, &current)) return false;
        // ReadRamp has already checked that this size is at least two.
        const int size = XRRGetCrtcGammaSize(x_->display, crtc);
        XRRCrtcGamma* gamma = XRRAllocGamma(size);
        if (!gamma) return false;
        RampToDevice(ramp, static_cast<size_t>(size), gamma->red, gamma->green, gamma->blue);
        XRRSetCrtcGamma(x_->display, crtc, gamma);
        XRRFreeGamma(gamma);
        ++loaded;
        return false;  // on to the next CRTC showing the same place
    });
    return errors.Ok() && loaded > 0;
}

GammaRamp RampFromDevice(const uint16_t* red, const uint16_t* green, const uint16_t* blue,
                         size_t size) {
    GammaRamp ramp{};
    const uint16_t* channels[3] = {red, green, blue};
    for (size_t c = 0; c < 3; ++c) {
        for (size_t k = 0; k < 256; ++k) {
            // Rounds k times (size - 1) / 255 to the nearest entry, with halves going up. For size
            // 1024 and k = 1: (2046 + 255) / 510 gives 4, the entry nearest 4.01. For k = 255 it
            // gives 1023, the last entry.
            const size_t index = (k * (size - 1) * 2 + 255) / (255 * 2);  // nearest entry
            ramp[c * 256 + k] = channels[c][index];
        }
    }
    return ramp;
}

void RampToDevice(const GammaRamp& ramp, size_t size, uint16_t* red, uint16_t* green,
                  uint16_t* blue) {
    uint16_t* channels[3] = {red, green, blue};
    for (size_t c = 0; c < 3; ++c) {
        const uint16_t* ours = ramp.data() + c * 256;
        for (size_t i = 0; i < size; ++i) {
            // Maps device entry i onto our 0..255 scale. For size 1024 and i = 512, at is about
            // 127.62, so the value lies 62 percent of the way from ours[127] to ours[128].
            const double at = size > 1 ? static_cast<double>(i) * 255.0 / (size - 1) : 0.0;
            // The cap of 254 keeps below + 1 within the ramp. At the last entry, at is 255, below
            // is 254 and t is 1, so the result is exactly ours[255].
            const size_t below = std::min<size_t>(static_cast<size_t>(at), 254);
            const double t = at - static_cast<double>(below);
            const double value = ours[below] + (ours[below + 1] - ours[below]) * t;
            // Interpolated values already lie between two entries; the clamp and rounding keep the
            // result a valid 16-bit level.
            channels[c][i] = static_cast<uint16_t>(std::lround(std::clamp(value, 0.0, 65535.0)));
        }
    }
}

bool RampInUse(const GammaRamp& ramp) {
    for (size_t c = 0; c < 3; ++c) {
        const auto begin = ramp.begin() + static_cast<long>(c * 256);
        // Finds the first neighbouring pair that differs; reaching the end means the channel never
        // changes, and one such channel rejects the whole ramp.
        const auto flat = std::adjacent_find(begin, begin + 256, std::not_equal_to<uint16_t>());
        if (flat == begin + 256) return false;
    }
    return true;
}

}  // namespace orv::platform
