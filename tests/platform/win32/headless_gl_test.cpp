// The offscreen WGL context: what is drawn comes back, rows from the top down, at any size.
#include <gtest/gtest.h>

#include "platform/headless_gl.h"
#include "resources/gl_api.h"

namespace orv::platform {
namespace {

TEST(Win32HeadlessGL, ReadsBackClearedColourAndDepthTopDown) {
    // Larger than the usual Xvfb screen, and not a multiple of four wide.
    HeadlessGL gl(1602, 1203);
    ASSERT_TRUE(gl.ok()) << gl.error();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The bottom ten rows in red, depth 0.25 (GL's rows count from the bottom).
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, gl.width(), 10);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    gl.Finish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::vector<uint8_t> color = gl.ReadColor();
    ASSERT_EQ(color.size(), 1602u * 1203u * 4u);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &color[(static_cast<size_t>(y) * 1602 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(1601, 1192), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(1601, 1193), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(800, 1202), (std::vector<int>{255, 0, 0, 255}));

    const std::vector<float> depth = gl.ReadDepth();
    ASSERT_EQ(depth.size(), 1602u * 1203u);
    EXPECT_FLOAT_EQ(depth[0], 1.0f);
    EXPECT_NEAR(depth[1202u * 1602u + 5], 0.25f, 1e-6);
}

TEST(Win32HeadlessGL, TwoContextsAndBadSizes) {
    HeadlessGL a(64, 32);
    HeadlessGL b(16, 16);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(a.MakeCurrent());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(b.MakeCurrent());
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(a.MakeCurrent());
    const std::vector<uint8_t> color = a.ReadColor();
    EXPECT_EQ(color[1], 255);
    EXPECT_EQ(color[0], 0) << "the other context drew here";

    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{20000, 10}}) {
        HeadlessGL bad(w, h);
        EXPECT_FALSE(bad.ok()) << w << "x" << h;
        EXPECT_FALSE(bad.error().empty());
    }
}

}  // namespace
}  // namespace orv::platform
