// The fixed OpenGL state the whole scene is drawn with, vertical sync and the brightness ramp.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace orv {

// The window whose swap interval and gamma ramp InitOpenGL sets (not owned); a headless run
// leaves it null, and then both are left alone. Changing it forgets a ramp not yet restored.
void SetDisplayWindow(platform::Window* window);
platform::Window* DisplayWindow();

// Sets the fixed state (capabilities, blending, viewport over Width x Height, the scene's
// frustum, lights, clear colour), vertical sync and, unless DefGamma is on, the brightness ramp
// (remembering the ramp it replaces, for RestoreGammaRamp).
bool InitOpenGL();

// For a window whose size changed under the run: Width and Height become `width` x `height`,
// and the viewport and the scene's projection follow (the overlay reads the settings' size
// every frame). Leaves the model-view matrix current, as InitOpenGL does.
void ResizeView(int width, int height);

// Multiplies the current matrix by the scene's perspective for a `width` x `height` window:
// near 80, far 5000000, half-height 40 at the near distance and the half-width the window's
// proportions give (53.333334922790527 on 4:3). A fixed 4:3 shape would draw every sphere as
// a wide ellipse on a 16:9 or 16:10 screen.
void LoadSceneFrustum(int width, int height);

// Brightness setting (0..100, larger values used as they are) to the ramp exponent:
// 0 gives 1.5 (darker), 50 gives 1.0, 100 gives 0.5 (brighter).
float GammaExponent(uint32_t gamma);

using GammaRampTable = platform::GammaRamp;
// Entry k of a channel with exponent e is the integer part of (k / 256)^e * 65536.
GammaRampTable BuildGammaRamp(float red, float green, float blue);

// Loads a ramp into the display window; false when there is none or it refused.
bool SetGammaRamp(float red, float green, float blue);

// For the end of the run: puts back the ramp that was in force before InitOpenGL set the
// brightness, or the identity ramp when that one could not be read. Does nothing (false) when
// no ramp was set since the last restore (DefGamma on, or no display window), so calling it
// twice is harmless. Call it before the display window is cleared or destroyed.
bool RestoreGammaRamp();

}  // namespace orv
