#include "overlay/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/gl_state.h"
#include "platform/headless_gl.h"
#include "resources/gl_api.h"
#include "resources/scene_resources.h"

namespace orv {
namespace {

TEST(ClockText, TwentyFourAndTwelveHourFormats) {
    struct Case {
        int h, m, s;
        bool twelve;
        const char* want;
    } cases[] = {
        {9, 5, 3, false, "09:05:03"},   {0, 0, 0, false, "00:00:00"},
        {23, 59, 59, false, "23:59:59"}, {12, 0, 0, false, "12:00:00"},
        {0, 15, 0, true, "12:15:00;"},  // a quarter past midnight: before noon
        {12, 0, 0, true, "12:00:00<"},  // noon: after noon
        {13, 7, 9, true, "01:07:09<"},  {11, 59, 59, true, "11:59:59;"},
        {23, 0, 1, true, "11:00:01<"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClockText(c.h, c.m, c.s, c.twelve), c.want) << c.h << ":" << c.m << ":" << c.s;
    }
}

// The smallest rectangle holding every lit pixel, in pixels from the lower-left corner (right
// and top exclusive); all zero when nothing is lit.
struct Box {
    int left = 0, bottom = 0, right = 0, top = 0;
};

Box LitBox(const platform::HeadlessGL& gl) {
    const std::vector<uint8_t> px = gl.ReadColor();
    Box box{gl.width(), gl.height(), 0, 0};
    for (int row = 0; row < gl.height(); ++row) {
        for (int x = 0; x < gl.width(); ++x) {
            if (px[(row * gl.width() + x) * 4] == 0) continue;
            const int y = gl.height() - 1 - row;
            box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x + 1),
                   std::max(box.top, y + 1)};
        }
    }
    return box.right > 0 ? box : Box{};
}

// Digits drawn without a "textures\c.jpg" atlas appear as plain quads where the layout puts
// them: the clock at the bottom right from x = 525, the frame rate at the top left.
class OverlayPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        InitOpenGL(200, 150);
        BuildDigitGlyphs(SceneResources{}, glyphs_);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Lit pixels in a column range (overlay units converted to pixels) of the picture.
    bool AnyLit(const std::vector<uint8_t>& px, int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (px[(y * 200 + x) * 4] > 0) return true;
        return false;
    }
    platform::HeadlessGL gl_{200, 150};
    DigitGlyphs glyphs_;
};

TEST_F(OverlayPixels, ClockAtBottomRightAndRateAtTopLeft) {
    DrawClock(glyphs_, 13, 7, 9, true, 200, 150);  // 9 glyphs from x = 525 to 525 + 8*28 + 40 = 789
    BeginOverlay2D(200, 150);
    DrawFrameRate(glyphs_, 42);
    EndOverlay2D();
    gl_.Finish();
    const auto px = gl_.ReadColor();
    // 200 x 150 pixels: 1 overlay unit = 0.25 pixels. Clock: x 131..197, y from the bottom
    // 0.5..10.5 (rows 139..149); rate: x 1..2+, y 139.5..149.5 from the bottom (rows 0..10).
    EXPECT_TRUE(AnyLit(px, 132, 196, 141, 149));
    EXPECT_FALSE(AnyLit(px, 0, 130, 140, 150)) << "nothing left of the clock";
    EXPECT_FALSE(AnyLit(px, 198, 200, 140, 150)) << "the clock ends inside the screen";
    EXPECT_TRUE(AnyLit(px, 1, 20, 1, 10));
    EXPECT_FALSE(AnyLit(px, 40, 130, 0, 130)) << "middle stays empty";
}

// The overlay is 600 units high and as wide as the view's proportions make it, so the clock
// keeps its corner and the digits their square shape on wide views too. Drawn alone in a view
// of its own size, each glyph is a plain 40 x 40 quad.
TEST(OverlayLayout, ClockAndRateKeepTheirCornersAndShapeOnAnyProportions) {
    EXPECT_EQ(OverlayWidth(1024, 768), 800.0);
    EXPECT_EQ(OverlayWidth(640, 480), 800.0);
    EXPECT_DOUBLE_EQ(OverlayWidth(1280, 720), 600.0 * 16 / 9);
    EXPECT_EQ(OverlayWidth(0, 0), 800.0);

    const struct {
        int width, height;
    } views[] = {{400, 300}, {640, 360}, {480, 300}, {375, 300}};  // 4:3, 16:9, 16:10, 5:4
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v.width << "x" << v.height);
        platform::HeadlessGL gl(v.width, v.height);
        ASSERT_TRUE(gl.ok()) << gl.error();
        InitOpenGL(v.width, v.height);
        DigitGlyphs glyphs;
        BuildDigitGlyphs(SceneResources{}, glyphs);
        const double unit = v.height / 600.0;  // pixels per overlay unit, either way
        const double right = OverlayWidth(v.width, v.height) * unit;

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawClock(glyphs, 13, 7, 9, true, v.width, v.height);  // 9 glyphs, 8 x 28 + 40 = 264 units
        gl.Finish();
        Box clock = LitBox(gl);
        EXPECT_NEAR(clock.right, right - 11 * unit, 1.0) << "11 units from the right edge";
        EXPECT_NEAR(clock.right - clock.left, 264 * unit, 1.0);
        EXPECT_NEAR(clock.bottom, 2 * unit, 1.0) << "2 units above the bottom";
        EXPECT_NEAR(clock.top - clock.bottom, 40 * unit, 1.0);

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        BeginOverlay2D(v.width, v.height);
        DrawFrameRate(glyphs, 8);
        EndOverlay2D();
        gl.Finish();
        Box rate = LitBox(gl);
        EXPECT_NEAR(rate.left, 4 * unit, 1.0);
        EXPECT_NEAR(rate.top, v.height - 2 * unit, 1.0) << "2 units below the top";
        EXPECT_NEAR(rate.right - rate.left, rate.top - rate.bottom, 1.0) << "a square glyph";
        EXPECT_NEAR(rate.top - rate.bottom, 40 * unit, 1.0);
    }
}

TEST_F(OverlayPixels, ModesRestoreTheStateTheySwitchOff) {
    BeginOverlay2D(200, 150);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EndOverlay2D();
    BeginPixel2D(200, 150);
    EndPixel2D();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLint mode = 0, depth = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OverlayPixels, CharactersWithoutAGlyphAreSkipped) {
    BeginOverlay2D(200, 150);
    DrawDigits(glyphs_, 0, 0, "A/=?~ ");  // codes outside '0'..'<' must not call foreign lists
    EndOverlay2D();
    gl_.Finish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(AnyLit(gl_.ReadColor(), 0, 200, 0, 150));
}

}  // namespace
}  // namespace orv
