#include "app/gl_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/settings.h"
#include "objects/draw_support.h"
#include "platform/headless_gl.h"
#include "resources/gl_api.h"
#include "tests/support/fake_window.h"

namespace orv {
namespace {

TEST(GammaRamp, ExponentsAndEntries) {
    EXPECT_FLOAT_EQ(GammaExponent(0), 1.5f);
    EXPECT_FLOAT_EQ(GammaExponent(50), 1.0f);
    EXPECT_FLOAT_EQ(GammaExponent(100), 0.5f);
    EXPECT_FLOAT_EQ(GammaExponent(150), 0.0f);  // stored values are used as they are
    EXPECT_FLOAT_EQ(GammaExponent(200), -0.5f);

    const GammaRampTable identity = BuildGammaRamp(1, 1, 1);
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(identity[k], k * 256);
        ASSERT_EQ(identity[512 + k], k * 256);
    }
    const GammaRampTable bright = BuildGammaRamp(0.5f, 1.0f, 1.5f);
    EXPECT_EQ(bright[255], 65407);               // red, exponent 0.5
    EXPECT_EQ(bright[256 + 255], 255 * 256);     // green, identity
    EXPECT_LT(bright[512 + 128], 128 * 256);     // blue, exponent 1.5: darker
    // Exponent 0 would give 65536 for every entry: clamped to the table's range.
    EXPECT_EQ(BuildGammaRamp(0, 0, 0)[100], 65535);
}

TEST(GammaRamp, AppliedOnlyWhenDefGammaIsOff) {
    test::FakeWindow window;
    DisplayTarget display{&window};
    platform::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    Settings& s = CurrentSettings();
    s.defGamma = true;
    InitOpenGL(16, 16, &display);
    EXPECT_TRUE(window.gammaRamps.empty());
    s.defGamma = false;
    s.gamma = 100;
    InitOpenGL(16, 16, &display);
    ASSERT_EQ(window.gammaRamps.size(), 1u);
    EXPECT_EQ(window.gammaRamps[0][255], 65407);
    InitOpenGL(16, 16);
    EXPECT_EQ(window.gammaRamps.size(), 1u) << "a headless set-up leaves every ramp alone";
    window.acceptsGamma = false;
    EXPECT_FALSE(SetGammaRamp(display, 1, 1, 1)) << "a refused ramp is reported";
    s.defGamma = true;
    s.gamma = 50;
    EXPECT_FALSE(SetGammaRamp(DisplayTarget{}, 1, 1, 1)) << "no window, no ramp";
}

// The brightness ramp replaces whatever the display had (a calibration, a night light); the
// end of the run puts that ramp back, or the identity ramp when it could not be read.
TEST(GammaRamp, RestoreLoadsTheRampInForceBeforeOurs) {
    const GammaRampTable user = BuildGammaRamp(1.2f, 0.9f, 1.1f);
    const GammaRampTable identity = BuildGammaRamp(1.0f, 1.0f, 1.0f);
    struct Case {
        const char* what;
        bool defGamma, window, readable, accepts;
        int inits;     // InitOpenGL calls before the restore
        int restores;  // ramps the restore loads (0 or 1)
        GammaRampTable restored;
    } cases[] = {
        {"DefGamma on: the ramp is left alone", true, true, true, true, 1, 0, {}},
        {"no window when the ramp would be set", false, false, true, true, 1, 0, {}},
        {"the ramp read before ours comes back", false, true, true, true, 1, 1, user},
        {"an unreadable ramp gives the identity", false, true, false, true, 1, 1, identity},
        {"a refused ramp is still restored", false, true, true, false, 1, 1, user},
        {"set twice: the user's ramp, not ours", false, true, true, true, 2, 1, user},
    };
    platform::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    Settings& s = CurrentSettings();
    const Settings kept = s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeWindow window;
        window.displayRamp = user;
        window.readsGamma = c.readable;
        window.acceptsGamma = c.accepts;
        s.defGamma = c.defGamma;
        s.gamma = 100;
        DisplayTarget display{c.window ? &window : nullptr};
        for (int i = 0; i < c.inits; ++i) InitOpenGL(16, 16, &display);
        display.window = &window;
        const size_t ours = window.gammaRamps.size();
        EXPECT_EQ(ours, c.defGamma || !c.window ? 0u : static_cast<size_t>(c.inits));

        EXPECT_EQ(RestoreGammaRamp(display), c.restores == 1 && c.accepts);
        ASSERT_EQ(window.gammaRamps.size(), ours + c.restores);
        if (c.restores) {
            EXPECT_TRUE(window.gammaRamps.back() == c.restored);
        }
        EXPECT_EQ(window.gammaReads, c.restores) << "read once, before the first ramp of ours";
        EXPECT_FALSE(RestoreGammaRamp(display)) << "a second restore does nothing";
        EXPECT_EQ(window.gammaRamps.size(), ours + c.restores);
    }
    s = kept;
}

TEST(InitOpenGL, SwapIntervalFollowsVSync) {
    test::FakeWindow window;
    DisplayTarget display{&window};
    platform::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    Settings& s = CurrentSettings();
    const bool vsync = s.vsync;
    s.vsync = true;
    InitOpenGL(16, 16, &display);
    s.vsync = false;
    InitOpenGL(16, 16, &display);
    InitOpenGL(16, 16);
    EXPECT_EQ(window.swapIntervals, (std::vector<int>{1, 0}));
    s.vsync = vsync;
}

TEST(InitOpenGL, FixedState) {
    platform::HeadlessGL gl(64, 48);
    ASSERT_TRUE(gl.ok());
    InitOpenGL(64, 48);
    for (GLenum cap : {GL_ALPHA_TEST, GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT1, GL_BLEND,
                       GL_TEXTURE_2D, GL_NORMALIZE})
        EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint src = 0, dst = 0, viewport[4] = {};
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 48);
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[2], 0.04f);
    GLfloat cutoff = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_FLOAT_EQ(cutoff, 60.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The frustum keeps its height (half-height 40 at the near distance 80) and takes its width
// from the window: a 4:3 window gets exactly the fixed frustum it always had.
TEST(InitOpenGL, FrustumTakesItsWidthFromTheWindow) {
    platform::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLdouble fixed[16];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-53.333334922790527, 53.333334922790527, -40.0, 40.0, 80.0, 5000000.0);
    glGetDoublev(GL_PROJECTION_MATRIX, fixed);

    const struct {
        int width, height;
        double halfWidth;  // at the near distance
    } cases[] = {
        {1024, 768, 53.333334922790527},  // 4:3
        {640, 480, 53.333334922790527},   // 4:3
        {1280, 720, 40.0 * 16 / 9},       // 16:9
        {1920, 1080, 40.0 * 16 / 9},      // 16:9
        {1280, 1024, 50.0},               // 5:4
        {1680, 1050, 64.0},               // 16:10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        InitOpenGL(c.width, c.height);
        GLdouble p[16];
        glGetDoublev(GL_PROJECTION_MATRIX, p);
        EXPECT_NEAR(p[0], 80.0 / c.halfWidth, 1e-6);
        EXPECT_NEAR(p[5], 80.0 / 40.0, 1e-6);
        for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
            EXPECT_EQ(p[i], fixed[i]) << "entry " << i << " does not depend on the width";
        if (c.width * 3 == c.height * 4) {
            for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], fixed[i]) << "entry " << i;
        }
    }
}

// A window resized under the run: the viewport and the frustum become those InitOpenGL would
// have set at the new size, the model-view matrix is current again, and the settings (the
// display mode asked for) stay as they were.
TEST(ResizeView, GivesTheStateOfTheNewSize) {
    platform::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    const Settings& s = CurrentSettings();
    const uint32_t mode_width = s.width, mode_height = s.height;
    InitOpenGL(640, 480);
    InitOpenGL(1280, 720);
    GLdouble fresh[16];
    glGetDoublev(GL_PROJECTION_MATRIX, fresh);

    InitOpenGL(640, 480);
    ResizeView(1280, 720);
    EXPECT_EQ(s.width, mode_width);
    EXPECT_EQ(s.height, mode_height);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 720);
    GLdouble p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], fresh[i]) << "entry " << i;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// The width and height in pixels of everything lit in the picture.
void LitExtent(const platform::HeadlessGL& gl, int* width, int* height) {
    const std::vector<uint8_t> px = gl.ReadColor();
    int left = gl.width(), right = -1, top = gl.height(), bottom = -1;
    for (int y = 0; y < gl.height(); ++y) {
        for (int x = 0; x < gl.width(); ++x) {
            if (px[(y * gl.width() + x) * 4] < 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    *width = right - left + 1;
    *height = bottom - top + 1;
}

// A sphere straight ahead is a circle on the screen, on a wide window as on a 4:3 one: under
// the scene's frustum and under the private frustum of the objects hung around the eye.
TEST(InitOpenGL, SphereStraightAheadIsRoundOnAWideView) {
    const struct { int width, height; } views[] = {{320, 180}, {240, 180}};  // 16:9, 4:3
    for (const auto& v : views) {
        platform::HeadlessGL gl(v.width, v.height);
        ASSERT_TRUE(gl.ok());
        for (bool env : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << v.width << "x" << v.height << (env ? ", env frustum" : ""));
            InitOpenGL(v.width, v.height);
            glDisable(GL_LIGHTING);
            glDisable(GL_TEXTURE_2D);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (env) PushEnvProjection(1.0f, ViewAspect(v.width, v.height));
            glLoadIdentity();
            glTranslatef(0.0f, 0.0f, env ? -10.0f : -1000.0f);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            GLUquadric* quadric = gluNewQuadric();
            gluSphere(quadric, env ? 4.0 : 200.0, 48, 24);  // about 0.4 of the view's height
            gluDeleteQuadric(quadric);
            if (env) PopEnvProjection();
            gl.Finish();
            int width = 0, height = 0;
            LitExtent(gl, &width, &height);
            EXPECT_GT(height, v.height / 3);
            EXPECT_LT(height, v.height / 2);
            EXPECT_NEAR(width, height, 1) << "round, not a wide ellipse";
        }
    }
}

}  // namespace
}  // namespace orv
