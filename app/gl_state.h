// The fixed OpenGL state the whole scene is drawn with, vertical sync and the brightness ramp.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace orv {

// The window a run shows its frames in, for its swap interval and brightness ramp, with the
// ramp that window had before ours. A headless run has none (a null window), and then both are
// left alone. A new value for a new window forgets a ramp not yet restored, which belongs to
// the old window's display.
struct DisplayTarget {
    platform::Window* window = nullptr;  // not owned
    bool gammaPending = false;  // we have set (or tried to set) a ramp since the last restore
    bool gammaSaved = false;    // `savedRamp` holds the ramp read before ours
    platform::GammaRamp savedRamp{};
};

// Sets the fixed state (capabilities, blending, viewport over the `width` x `height` view, the
// scene's frustum, lights, clear colour) and, when `display` has a window, vertical sync and,
// unless DefGamma is on, the brightness ramp (remembering the ramp it replaces, for
// RestoreGammaRamp).
void InitOpenGL(int width, int height, DisplayTarget* display = nullptr);

// For a window whose size changed under the run: the viewport and the scene's projection
// follow the new `width` x `height` (the caller keeps the run's view size, which the overlay
// reads every frame). Leaves the model-view matrix current, as InitOpenGL does.
void ResizeView(int width, int height);

// Brightness setting (0..100, larger values used as they are) to the ramp exponent:
// 0 gives 1.5 (darker), 50 gives 1.0, 100 gives 0.5 (brighter).
float GammaExponent(uint32_t gamma);

using GammaRampTable = platform::GammaRamp;
// Entry k of a channel with exponent e is the integer part of (k / 256)^e * 65536.
GammaRampTable BuildGammaRamp(float red, float green, float blue);

// Loads a ramp into the display's window; false when there is none or it refused.
bool SetGammaRamp(const DisplayTarget& display, float red, float green, float blue);

// For the end of the run: puts back the ramp that was in force before InitOpenGL set the
// brightness, or the identity ramp when that one could not be read. Does nothing (false) when
// no ramp was set since the last restore (DefGamma on, or no display window), so calling it
// twice is harmless. Call it before the window is destroyed.
bool RestoreGammaRamp(DisplayTarget& display);

}  // namespace orv
