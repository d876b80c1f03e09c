#include "app/gl_state.h"

#include <cmath>

#include "app/settings.h"
#include "objects/draw_support.h"
#include "resources/gl_api.h"

#ifndef GL_LIGHT_MODEL_COLOR_CONTROL
#define GL_LIGHT_MODEL_COLOR_CONTROL 0x81F8
#endif
#ifndef GL_SEPARATE_SPECULAR_COLOR
#define GL_SEPARATE_SPECULAR_COLOR 0x81FA
#endif

namespace orv {

namespace {

constexpr double kFrustumHalfHeight = 40.0;
constexpr double kFrustumNear = 80.0;
constexpr double kFrustumFar = 5000000.0;

// Multiplies the current matrix by the scene's perspective for a `width` x `height` window:
// near 80, far 5000000, half-height 40 at the near distance and the half-width the window's
// proportions give (53.333334922790527 on 4:3). A fixed 4:3 shape would draw every sphere as
// a wide ellipse on a 16:9 or 16:10 screen.
void LoadSceneFrustum(int width, int height) {
    // The vertical extent is fixed; the horizontal one follows the window. Multiplied in double
    // from the float proportions, a 4:3 window gets the half-width 53.333334922790527 exactly.
    const double half_width = kFrustumHalfHeight * static_cast<double>(ViewAspect(width, height));
    glFrustum(-half_width, half_width, -kFrustumHalfHeight, kFrustumHalfHeight, kFrustumNear,
              kFrustumFar);
}

// Sets the brightness ramp, first remembering the ramp in force (the user's calibration or
// night light) so that RestoreGammaRamp can put it back. Only the first call before a restore
// reads: a later one would read our own ramp. A refused ramp still counts as set, since the
// display may have taken part of it.
void SetBrightnessRamp(DisplayTarget& display, float exponent) {
    if (!display.window) return;
    if (!display.gammaPending) {
        display.gammaSaved = display.window->GetGammaRamp(&display.savedRamp);
        display.gammaPending = true;
    }
    SetGammaRamp(display, exponent, exponent, exponent);
}

}  // namespace

float GammaExponent(uint32_t gamma) {
    return static_cast<float>(1.0 - ((static_cast<double>(gamma) - 50.0) / 50.0) * 0.5);
}

GammaRampTable BuildGammaRamp(float red, float green, float blue) {
    GammaRampTable ramp{};
    const float exponents[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 256; ++k) {
            const double v = std::pow(k / 256.0, static_cast<double>(exponents[c])) * 65536.0;
            // A negative exponent (a stored Gamma above 300) would exceed the table's range.
            ramp[c * 256 + k] = static_cast<uint16_t>(v >= 65535.0 ? 65535.0 : v);
        }
    }
    return ramp;
}

bool SetGammaRamp(const DisplayTarget& display, float red, float green, float blue) {
    if (!display.window) return false;
    return display.window->SetGammaRamp(BuildGammaRamp(red, green, blue));
}

void InitOpenGL(int width, int height, DisplayTarget* display) {
    const Settings& s = CurrentSettings();
    const GLenum enabled[] = {GL_ALPHA_TEST, GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1,
                              GL_BLEND,      GL_TEXTURE_2D, GL_NORMALIZE};
    for (GLenum cap : enabled) glEnable(cap);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    LoadSceneFrustum(width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_LIGHT0);

    const GLfloat ambient[] = {0.0f, 0.0f, 0.04f, 0.0f};
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    const GLfloat light1_position[] = {0.0f, 0.0f, 9100.0f, 1.0f};
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, light1_position);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT1, GL_SPECULAR, white);

    const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat grey[] = {0.3f, 0.3f, 0.3f, 1.0f};
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 3.0f);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 60.0f);
    glLightf(GL_LIGHT2, GL_LINEAR_ATTENUATION, 0.006f);

    if (display && display->window) display->window->SetSwapInterval(s.vsync ? 1 : 0);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(1.0f);
    glDisable(GL_LIGHT2);

    if (display && !s.defGamma) {
        const float e = GammaExponent(s.gamma);
        SetBrightnessRamp(*display, e);
    }
}

void ResizeView(int width, int height) {
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    LoadSceneFrustum(width, height);
    glMatrixMode(GL_MODELVIEW);
}

bool RestoreGammaRamp(DisplayTarget& display) {
    if (!display.gammaPending || !display.window) return false;
    display.gammaPending = false;
    return display.window->SetGammaRamp(display.gammaSaved ? display.savedRamp
                                                           : BuildGammaRamp(1.0f, 1.0f, 1.0f));
}

}  // namespace orv
