#include "objects/draw_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orv {
namespace {

// Column-major 4x4 matrices, as GL keeps them.
struct Matrix {
    float m[16];
};

Matrix Frustum(double l, double r, double b, double t, double n, double f) {
    Matrix p{};
    p.m[0] = static_cast<float>(2 * n / (r - l));
    p.m[5] = static_cast<float>(2 * n / (t - b));
    p.m[8] = static_cast<float>((r + l) / (r - l));
    p.m[9] = static_cast<float>((t + b) / (t - b));
    p.m[10] = static_cast<float>(-(f + n) / (f - n));
    p.m[11] = -1.0f;
    p.m[14] = static_cast<float>(-2 * f * n / (f - n));
    return p;
}

Matrix Ortho(double half) {
    Matrix p{};
    p.m[0] = p.m[5] = static_cast<float>(1 / half);
    p.m[10] = static_cast<float>(-1 / half);
    p.m[15] = 1.0f;
    return p;
}

// Translation by t, then a turn of `degrees` about z, then a scale of (sx, sy, sz).
Matrix Model(const Vec3& t, float degrees, float sx, float sy, float sz) {
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Matrix m{};
    m.m[0] = c * sx;
    m.m[1] = s * sx;
    m.m[4] = -s * sy;
    m.m[5] = c * sy;
    m.m[10] = sz;
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    m.m[15] = 1.0f;
    return m;
}

TEST(SphereOutsideView, OnlySpheresWhollyBeyondOnePlaneAreOutside) {
    // The scene's own frustum: 4:3, near 80, far 5,000,000; at a distance of 1000 the view
    // reaches 666.7 to each side and 500 up and down.
    const Matrix scene = Frustum(-53.333, 53.333, -40, 40, 80, 5000000);
    const struct Case {
        const char* what;
        Matrix projection, model;
        float radius;
        bool outside;
    } cases[] = {
        {"ahead", scene, Model({0, 0, -1000}, 0, 1, 1, 1), 10, false},
        {"behind the eye", scene, Model({0, 0, 1000}, 0, 1, 1, 1), 10, true},
        {"around the eye, past the near plane", scene, Model({0, 0, 0}, 0, 1, 1, 1), 100, false},
        {"around the eye, short of the near plane", scene, Model({0, 0, 50}, 0, 1, 1, 1), 100,
         true},
        {"just past the right edge", scene, Model({690, 0, -1000}, 0, 1, 1, 1), 10, true},
        {"touching the right edge", scene, Model({670, 0, -1000}, 0, 1, 1, 1), 10, false},
        {"above the top", scene, Model({0, 530, -1000}, 0, 1, 1, 1), 20, true},
        {"beyond the far plane", scene, Model({0, 0, -5100000}, 0, 1, 1, 1), 1000, true},
        {"large and scaled into view", scene, Model({700, 0, -1000}, 0, 5, 5, 5), 10, false},
        // Stretched along x, then turned a quarter: the long axis points up into the view.
        {"stretched, turned", scene, Model({0, 560, -1000}, 90, 10, 1, 1), 10, false},
        {"stretched, not turned", scene, Model({0, 560, -1000}, 0, 10, 1, 1), 10, true},
        {"orthographic, inside", Ortho(100), Model({90, 0, 0}, 0, 1, 1, 1), 20, false},
        {"orthographic, outside", Ortho(100), Model({130, 0, 0}, 0, 1, 1, 1), 20, true},
        {"no size, on the edge", scene, Model({666.6f, 0, -1000}, 0, 1, 1, 1), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SphereOutsideView(c.model.m, c.projection.m, c.radius), c.outside) << c.what;
    }
}

}  // namespace
}  // namespace orv
