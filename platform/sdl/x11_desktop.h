// The X server's own view of the desktop, read over an Xlib connection of our own beside SDL's:
// the monitors as Xinerama reports them, RandR's primary output, and the brightness ramps of the
// CRTCs. SDL 2.26 needs help with all three: it lists a single display for a server whose
// Xinerama screens are not RandR outputs (Xvfb with several screens), and its window gamma calls
// on X11 neither read nor load a CRTC's ramp while reporting success (measured).
//
// Rectangles here are in root-window coordinates. No X11 type appears in this header, so the
// SDL side does not see Xlib's macros (None, Bool, KeyPress...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace orv::platform {

class X11Desktop {
  public:
    // Connects to the server named by $DISPLAY; null with `error` set when there is none.
    static std::unique_ptr<X11Desktop> Open(std::string* error);
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // The Xinerama screens in the server's order; empty when Xinerama is not active.
    std::vector<Rect> XineramaScreens();
    // The rectangle of RandR's primary output; false when none is set or it shows nothing.
    bool PrimaryOutput(Rect* rect);
    // Colour depth of the default screen, bits per pixel as the server counts them (24 for
    // 8 bits a channel).
    int32_t ScreenDepth();

    // The ramp of the first CRTC that shows the point (x, y) and has a ramp in use. False when no
    // CRTC there has one (a server that keeps no ramp reports a flat one: Xvfb's are all zeros).
    bool GetGammaRamp(int32_t x, int32_t y, GammaRamp* ramp);
    // Loads `ramp` into every CRTC that shows (x, y) and has a ramp in use, so mirrored outputs
    // change together. False when none took it.
    bool SetGammaRamp(int32_t x, int32_t y, const GammaRamp& ramp);

  private:
    struct Connection;
    explicit X11Desktop(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> x_;
};

// Ramps of other sizes than 256 entries (1024 and 4096 are common on real hardware). A device
// ramp of `size` entries per channel, red then green then blue, is read by taking for level k the
// entry nearest to k / 255 of the way along, and written by interpolating between our entries.
GammaRamp RampFromDevice(const uint16_t* red, const uint16_t* green, const uint16_t* blue,
                         size_t size);
void RampToDevice(const GammaRamp& ramp, size_t size, uint16_t* red, uint16_t* green,
                  uint16_t* blue);
// A channel that stays at one level shows no picture at all, so a ramp with such a channel is
// not one the display is using.
bool RampInUse(const GammaRamp& ramp);

}  // namespace orv::platform
