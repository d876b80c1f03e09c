/*
 * Draws the flat layer over the 3D scene: clock, frame count and loading screen. Begin2D pushes an
 * orthographic projection and a fresh modelview, and End2D pops both, so the two calls must be
 * paired. BuildDigitGlyphs must run in the current GL context before any digit drawing. Each glyph
 * list draws one quad and then moves right, so calling the lists one after another lays out a line
 * of text.
 */
#include "overlay/overlay.h"

#include <cstdio>

#include "resources/gl_api.h"
#include "resources/scene_resources.h"

namespace orv {
namespace {

// Only the height is fixed, so units stay square while the width follows the view's proportions.
constexpr double kOverlayHeight = 600.0;
// The clock's left end lies this far from the overlay's right edge.
constexpr double kClockFromRight = 275.0;

// The atlas is a 4 x 4 grid of quarter cells, of which 13 are used. The glyph characters '0'..'9',
// ':', ';' and '<' are consecutive in ASCII, so subtracting '0' from a character gives its cell.
constexpr int kGlyphCount = 13;
constexpr float kGlyphSize = 40.0f;
// The advance is smaller than the glyph, so neighbouring quads overlap by 12 units.
constexpr float kGlyphAdvance = 28.0f;  // 0.7 of a glyph

// An orthographic `width` x `height` screen over the whole view.
void Begin2D(double width, double height, int view_width, int view_height) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // y grows upward from the lower left, and the quads at z = 0 lie inside the -1..1 depth range.
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glViewport(0, 0, static_cast<GLsizei>(view_width), static_cast<GLsizei>(view_height));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void End2D() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void CentredQuad(float cx, float cy, float hw, float hh) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(cx - hw, cy - hh);
    glTexCoord2f(1, 0);
    glVertex2f(cx + hw, cy - hh);
    glTexCoord2f(1, 1);
    glVertex2f(cx + hw, cy + hh);
    glTexCoord2f(0, 1);
    glVertex2f(cx - hw, cy + hh);
    glEnd();
}

// Values 0..9 get a leading zero: 7 with ":" gives "07:".
void AppendTwoDigits(std::string& text, int value, const char* suffix) {
    char buf[16];
    std::snprintf(buf, sizeof buf, value < 10 ? "0%d%s" : "%d%s", value, suffix);
    text += buf;
}

}  // namespace

double OverlayWidth(int view_width, int view_height) {
    // This guard keeps a minimised or empty view from dividing by zero.
    if (view_width <= 0 || view_height <= 0) return 800.0;
    // 600 x width is exact, and so is the quotient for every 4:3 view.
    return kOverlayHeight * view_width / view_height;
}

void BeginOverlay2D(int view_width, int view_height) {
    Begin2D(OverlayWidth(view_width, view_height), kOverlayHeight, view_width, view_height);
}
void EndOverlay2D() { End2D(); }

void BeginPixel2D(int view_width, int view_height) {
    Begin2D(view_width, view_height, view_width, view_height);
}
void EndPixel2D() { End2D(); }

void BuildDigitGlyphs(const SceneResources& resources, DigitGlyphs& glyphs) {
    glyphs.atlas = 0;
    resources.FindTextureId("textures\\c.jpg", &glyphs.atlas);
    // Returns with no lists if glGenLists gives 0; atlas stays set.
    if (glyphs.firstList == 0) glyphs.firstList = glGenLists(kGlyphCount);
    if (glyphs.firstList == 0) return;
    glBindTexture(GL_TEXTURE_2D, glyphs.atlas);
    for (int i = 0; i < kGlyphCount; ++i) {
        // Cell i lies at column i % 4 and at row i / 4 from the top; t is flipped because t = 1 is
        // the top. For ':' (i = 10), u = 0.5 and t runs from 0.25 to 0.5.
        const float u = static_cast<float>(i % 4) / 4.0f;
        const float v = static_cast<float>(i / 4) / 4.0f;
        glNewList(glyphs.firstList + i, GL_COMPILE);
        glBegin(GL_QUADS);
        glTexCoord2f(u, 1 - v - 0.25f);
        glVertex2f(0, 0);
        glTexCoord2f(u + 0.25f, 1 - v - 0.25f);
        glVertex2f(kGlyphSize, 0);
        glTexCoord2f(u + 0.25f, 1 - v);
        glVertex2f(kGlyphSize, kGlyphSize);
        glTexCoord2f(u, 1 - v);
        glVertex2f(0, kGlyphSize);
        glEnd();
        // The translation is compiled into the list, so it also stays in the modelview after
        // DrawDigits returns.
        glTranslatef(kGlyphAdvance, 0, 0);
        glEndList();
    }
}

void DrawDigits(const DigitGlyphs& glyphs, int32_t x, int32_t y, const char* text) {
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    if (glyphs.firstList == 0) return;
    for (const char* p = text; *p; ++p) {
        // Only the 13 glyph characters have lists; anything else would call an unrelated list.
        const int cell = *p - '0';
        if (cell < 0 || cell >= kGlyphCount) continue;
        glCallList(glyphs.firstList + cell);
    }
}

std::string ClockText(int hour, int minute, int second, bool twelve_hour) {
    // In 12-hour mode, hour 0 shows as 12 before noon, 12 as 12 after noon, and 13..23 as 1..11
    // after noon: 15:04:09 gives "03:04:09<".
    bool after_noon = hour == 12;
    if (twelve_hour) {
        if (hour == 0) {
            hour = 12;
        } else if (hour > 12) {
            hour -= 12;
            after_noon = true;
        }
    }
    std::string text;
    AppendTwoDigits(text, hour, ":");
    AppendTwoDigits(text, minute, ":");
    AppendTwoDigits(text, second, "");
    if (twelve_hour) text += after_noon ? "<" : ";";
    return text;
}

void DrawClock(const DigitGlyphs& glyphs, int hour, int minute, int second, bool twelve_hour,
               int view_width, int view_height) {
    BeginOverlay2D(view_width, view_height);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    // GL_ALWAYS lets every fragment pass. Additive blending (GL_ONE) adds the glyph's colour to
    // what lies behind it, so black atlas texels leave the scene unchanged.
    glAlphaFunc(GL_ALWAYS, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, glyphs.atlas);
    glColor4f(1, 1, 1, 1);
    const std::string text = ClockText(hour, minute, second, twelve_hour);
    glEnable(GL_BLEND);
    // Placed from the right edge, so that it stays in the corner on wide views.
    glTranslated(OverlayWidth(view_width, view_height) - kClockFromRight, 0.0, 0.0);
    DrawDigits(glyphs, 0, 2, text.c_str());
    EndOverlay2D();
}

void DrawFrameRate(const DigitGlyphs& glyphs, int32_t count) {
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, glyphs.atlas);
    char text[16];
    // A negative count prints '-', which DrawDigits skips.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(count));
    // The glyph top lands at 558 + 40 = 598, just inside the 600-unit height.
    DrawDigits(glyphs, 4, 558, text);
}

LoadingImages LoadLoadingImages(SceneResources& resources) {
    LoadingImages images;
    images.load = resources.LoadStandaloneImage("load.jpg");
    images.sign = resources.LoadStandaloneImage("sign.jpg");
    return images;
}

void DrawLoadingScreen(const LoadingImages& images, int view_width, int view_height) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, images.sign);
    BeginOverlay2D(view_width, view_height);
    glColor4f(1, 1, 1, 1);
    // The 220-unit sign is centred at y 350, above the 200-unit load image centred at y 140.
    const float centre = static_cast<float>(OverlayWidth(view_width, view_height) / 2.0);
    CentredQuad(centre, 350, 110, 110);
    glBindTexture(GL_TEXTURE_2D, images.load);
    CentredQuad(centre, 140, 100, 100);
    EndOverlay2D();
}

}  // namespace orv
