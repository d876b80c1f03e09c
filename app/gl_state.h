// The fixed OpenGL state the whole scene is drawn with, vertical sync and the brightness ramp.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace orv {

// The window whose swap interval and gamma ramp InitOpenGL sets (not owned); a headless run
// leaves it null, and then both are left alone.
void SetDisplayWindow(platform::Window* window);
platform::Window* DisplayWindow();

// Sets the fixed state (capabilities, blending, viewport over Width x Height, the 4:3 frustum,
// lights, clear colour), vertical sync and, unless DefGamma is on, the brightness ramp.
bool InitOpenGL();

// Brightness setting (0..100, larger values used as they are) to the ramp exponent:
// 0 gives 1.5 (darker), 50 gives 1.0, 100 gives 0.5 (brighter).
float GammaExponent(uint32_t gamma);

using GammaRampTable = platform::GammaRamp;
// Entry k of a channel with exponent e is the integer part of (k / 256)^e * 65536.
GammaRampTable BuildGammaRamp(float red, float green, float blue);

// At the end of a run: puts back the display's ramp when InitOpenGL set one.
void RestoreGammaRamp();

// Loads a ramp into the display window; false when there is none or it refused.
bool SetGammaRamp(float red, float green, float blue);

}  // namespace orv
