// Everything drawn flat over (or instead of) the 3D scene: the two 2D modes, the digit glyphs,
// the clock, the frame-rate number and the loading screen.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

class SceneResources;

// A virtual screen 600 units high over the whole view of `view_width` x `view_height` pixels,
// origin at the lower left, as wide as the view's proportions make it (OverlayWidth): 800 x 600
// on a 4:3 view. Units stay square, so the digits keep their shape on any window. Turns depth
// test and lighting off; End turns them back on.
void BeginOverlay2D(int view_width, int view_height);
void EndOverlay2D();
// The overlay's width in units: 600 x view_width / view_height (exactly 800 on 4:3); 800 for a
// view with no area.
double OverlayWidth(int view_width, int view_height);
// The same in the view's pixels.
void BeginPixel2D(int view_width, int view_height);
void EndPixel2D();

// The digit glyphs of a GL context: 13 consecutive display lists and the texture they are cut
// from. All zero until built.
struct DigitGlyphs {
    uint32_t firstList = 0;  // the list of '0'; 0 when there are none
    uint32_t atlas = 0;      // the texture "textures\c.jpg", 0 without it
};

// Builds the 13 glyph display lists (digits, colon, before-noon and after-noon markers) from
// the texture "textures\c.jpg" of `resources` into `glyphs`, reusing its lists when it has
// them. Without that texture the glyphs are untextured quads.
void BuildDigitGlyphs(const SceneResources& resources, DigitGlyphs& glyphs);
// Draws `text` (characters '0'..'9', ':', ';', '<') at overlay position (x, y); translates the
// current modelview (callers load the identity first). Other characters are skipped.
void DrawDigits(const DigitGlyphs& glyphs, int32_t x, int32_t y, const char* text);

// The clock's text: "HH:MM:SS", plus ';' (before noon) or '<' (after noon) in 12-hour mode.
std::string ClockText(int hour, int minute, int second, bool twelve_hour);
// Draws the clock for the given local time at the bottom right of the view (275 units from its
// right edge: x = 525 on 4:3). Enters and leaves the overlay mode itself.
void DrawClock(const DigitGlyphs& glyphs, int hour, int minute, int second, bool twelve_hour,
               int view_width, int view_height);
// Draws a frame count at the top left (4, 558); called inside the overlay mode.
void DrawFrameRate(const DigitGlyphs& glyphs, int32_t count);

// The two pictures of the loading screen (texture names; 0 when an image is missing).
struct LoadingImages {
    uint32_t load = 0;  // "load.jpg"
    uint32_t sign = 0;  // "sign.jpg"
};
// Loads "load.jpg" and "sign.jpg" for the loading screen into `resources`, which keeps them.
LoadingImages LoadLoadingImages(SceneResources& resources);
// Draws the loading screen, centred across the view (between a clear and a swap).
void DrawLoadingScreen(const LoadingImages& images, int view_width, int view_height);

}  // namespace orv
