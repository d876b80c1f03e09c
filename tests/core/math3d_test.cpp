/*
 * Tests the vector and quaternion helpers: cross and dot products, length and normalising, turning
 * a vector about an axis, random unit vectors, conversion between quaternions and frame matrices,
 * slerp, quaternion Bézier blending, Hermite curves and easing. Tests that draw random values seed
 * the generator first, so each run sees the same draws, and AxisAngle builds the reference
 * quaternions the interpolation tests compare against.
 */
#include "core/math3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/portable.h"
#include "core/random.h"

namespace orv {
namespace {

// Default tolerance for component checks; tests with more accumulated error pass a looser one.
constexpr float kEps = 1e-5f;

void ExpectVec(const Vec3& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void ExpectQuat(const Quat& q, float x, float y, float z, float w, float eps = kEps) {
    EXPECT_NEAR(q.x, x, eps);
    EXPECT_NEAR(q.y, y, eps);
    EXPECT_NEAR(q.z, z, eps);
    EXPECT_NEAR(q.w, w, eps);
}

// Length over all four components, used to tell whether a blended quaternion stayed unit.
float QuatLength(const Quat& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

// A quaternion for a right-hand turn of `deg` about a unit axis.
Quat AxisAngle(Vec3 axis, float deg) {
    // h is half the angle in radians, so 120 degrees gives h = π/3 and w = 0.5.
    const double h = deg * kPi / 360.0;
    const float s = static_cast<float>(std::sin(h));
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(h))};
}

TEST(Vec3Math, CrossDotLength) {
    ExpectVec(Cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    ExpectVec(Cross({0, 1, 0}, {1, 0, 0}), 0, 0, -1);
    EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    // 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_FLOAT_EQ(Length({3, 4, 12}), 13.0f);
    // Large components: the squares are summed in double, so nothing overflows a float.
    EXPECT_FLOAT_EQ(Length({3e20f, 4e20f, 0}), 5e20f);
    ExpectVec(Normalize({0, 0, -7}), 0, 0, -1);
    // Normalising the zero vector divides by a zero length, so the components come out non-finite,
    // which the test expects.
    EXPECT_FALSE(std::isfinite(Normalize({0, 0, 0}).x));
}

TEST(RotateAboutAxis, TurnsClockwiseSeenFromTheAxisTip) {
    struct Case {
        Vec3 v, axis;
        float degrees;
        Vec3 want;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, 90, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, 1}, -90, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 5}, 90, {0, -1, 0}},  // axis length does not matter
        {{0, 1, 0}, {1, 0, 0}, 90, {0, 0, -1}},
        {{0, 0, 1}, {0, 1, 0}, 90, {-1, 0, 0}},
        {{1, 2, 3}, {1, 2, 3}, 77, {1, 2, 3}},   // a vector on the axis stays
        {{1, 0, 0}, {0, 0, 1}, 360, {1, 0, 0}},
        {{2, 3, 4}, {0, 0, 0}, 45, {2, 3, 4}},   // zero axis: unchanged
    };
    // The cases fix the sign: +90 about +z takes x to −y, scaling the axis leaves the result
    // alone, and a zero axis leaves the vector unchanged.
    for (const Case& c : cases) {
        Vec3 v = c.v;
        RotateAboutAxis(v, c.axis, c.degrees);
        SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << "," << c.axis.y << ","
                                        << c.axis.z << " by " << c.degrees);
        ExpectVec(v, c.want.x, c.want.y, c.want.z);
    }
}

TEST(RotateAboutAxis, KeepsLengthAndMatchesTheRowVectorFormula) {
    // With a fixed seed the 50 axes, vectors and angles repeat each run; the angles spread over
    // −360 to 360 degrees.
    SeedRandom(3);
    for (int i = 0; i < 50; ++i) {
        const Vec3 axis = RandomUnitVector();
        Vec3 v = RandomUnitVector() * 1000.0f;
        const Vec3 before = v;
        const float deg = static_cast<float>(RandomUnit() * 720.0 - 360.0);
        RotateAboutAxis(v, axis, deg);
        // A tolerance of 1e-2 on a length of 1000 is a relative error of 1e-5.
        EXPECT_NEAR(Length(v), 1000.0f, 1e-2f);
        // Component along the axis is unchanged; turning back restores the vector.
        EXPECT_NEAR(Dot(v, axis), Dot(before, axis), 1e-2f);
        RotateAboutAxis(v, axis, -deg);
        ExpectVec(v, before.x, before.y, before.z, 1e-2f);
    }
}

TEST(RandomUnitVector, DrawsXYZInOrderAndNormalises) {
    SeedRandom(99);
    // Three draws in x, y, z order, each mapped to −10..10; reseeding then makes RandomUnitVector
    // see the same draws, so it must equal their normalised vector.
    const double rx = RandomUnit(), ry = RandomUnit(), rz = RandomUnit();
    const Vec3 raw(static_cast<float>(20 * rx - 10), static_cast<float>(20 * ry - 10),
                   static_cast<float>(20 * rz - 10));
    SeedRandom(99);
    const Vec3 v = RandomUnitVector();
    const Vec3 want = Normalize(raw);
    ExpectVec(v, want.x, want.y, want.z, 1e-6f);
    EXPECT_NEAR(Length(v), 1.0f, 1e-6f);
}

TEST(QuatConversion, IdentityBothWays) {
    const Mat4 m = QuatToMatrix({0, 0, 0, 1});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.at(i, j), i == j ? 1.0f : 0.0f);
    // These three axis vectors give the identity frame, so its quaternion must be the identity (0,
    // 0, 0, 1).
    ExpectQuat(MatrixToQuat(FrameMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1})), 0, 0, 0, 1);
}

TEST(QuatConversion, RoundTripGivesTheTransposeSoFrameColumnsComeBack) {
    // Frames covering every branch of MatrixToQuat: positive trace and each largest diagonal.
    SeedRandom(11);
    // b is 0 for a positive trace, else 1, 2 or 3 for whichever of diagonal entries 0, 1, 2 is
    // largest; all four counts must be nonzero after 400 frames.
    int branches[4] = {0, 0, 0, 0};
    for (int i = 0; i < 400; ++i) {
        const Vec3 l = RandomUnitVector();
        // r is made perpendicular to l and normalised, and u = l × r, so l, r, u form a
        // right-handed orthonormal frame.
        const Vec3 r = Normalize(Cross(RandomUnitVector(), l));
        const Vec3 u = Cross(l, r);
        const Mat4 f = FrameMatrix(l, r, u);
        const float trace = f.at(0, 0) + f.at(1, 1) + f.at(2, 2);
        int b = 0;
        if (trace <= 0) b = 1 + (f.at(1, 1) > f.at(0, 0) ? (f.at(2, 2) > f.at(1, 1) ? 2 : 1)
                                                         : (f.at(2, 2) > f.at(0, 0) ? 2 : 0));
        ++branches[b];
        // Each entry back(a, c) is checked against f(c, a), which is why the columns of back, not
        // its rows, are compared with l and u.
        const Mat4 back = QuatToMatrix(MatrixToQuat(f));
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(back.at(a, c), f.at(c, a), 1e-4f) << i;
        // Columns 0, 1, 2 are l, r, u.
        ExpectVec({back.at(0, 0), back.at(1, 0), back.at(2, 0)}, l.x, l.y, l.z, 1e-4f);
        ExpectVec({back.at(0, 2), back.at(1, 2), back.at(2, 2)}, u.x, u.y, u.z, 1e-4f);
    }
    for (int count : branches) EXPECT_GT(count, 0);
}

TEST(Slerp, EndsAndSignFlip) {
    const Quat a = AxisAngle({0, 0, 1}, 10);
    const Quat b = AxisAngle({1, 0, 0}, 170);
    ExpectQuat(Slerp(a, b, 0), a.x, a.y, a.z, a.w);
    ExpectQuat(Slerp(a, b, 1), b.x, b.y, b.z, b.w);
    const Quat nb(-b.x, -b.y, -b.z, -b.w);  // dot(a, nb) < 0: the short way is to b
    // Because a · nb < 0, Slerp flips nb to b before blending, so t = 1 gives b rather than nb.
    ExpectQuat(Slerp(a, nb, 1), b.x, b.y, b.z, b.w);
}

TEST(Slerp, FarApartIsSphericalAndStaysUnit) {
    const Quat a = AxisAngle({0, 1, 0}, 0);
    const Quat b = AxisAngle({0, 1, 0}, 120);  // dot = cos 60 = 0.5
    const Quat mid = Slerp(a, b, 0.5f);
    const Quat want = AxisAngle({0, 1, 0}, 60);
    // Halfway between 0 and 120 degrees about y is 60 degrees, and the spherical blend keeps
    // length 1.
    ExpectQuat(mid, want.x, want.y, want.z, want.w);
    EXPECT_NEAR(QuatLength(mid), 1.0f, 1e-6f);
}

TEST(Slerp, CloseQuaternionsBlendLinearlyWithoutRenormalising) {
    const Quat a = AxisAngle({0, 0, 1}, 0);
    const Quat b = AxisAngle({0, 0, 1}, 30);  // dot ~ 0.966, inside the 0.1 threshold
    const Quat mid = Slerp(a, b, 0.5f);
    // The midpoint is the plain component average; for 0 and 30 degrees its length is cos 7.5° ≈
    // 0.991, below 0.995, so no renormalising took place.
    ExpectQuat(mid, (a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.w + b.w) / 2);
    EXPECT_LT(QuatLength(mid), 0.995f);
    // Extrapolation on the linear branch: 2a - b.
    const Quat ex = Slerp(a, b, -1.0f);
    // 2a − b is the linear formula a + t(b − a) at t = −1.
    ExpectQuat(ex, 2 * a.x - b.x, 2 * a.y - b.y, 2 * a.z - b.z, 2 * a.w - b.w);
}

TEST(QuatBezier, EqualPointsGiveThatPointAndEndsAreExact) {
    const Quat q = AxisAngle(Normalize({1, 2, 3}), 75);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        // A Bézier of four equal quaternions must return q at every t.
        const Quat r = QuatBezier(q, q, q, q, t);
        ExpectQuat(r, q.x, q.y, q.z, q.w);
    }
    const Quat q0 = AxisAngle({0, 1, 0}, 0), q3 = AxisAngle({0, 1, 0}, 150);
    const Quat c1 = AxisAngle({0, 1, 0}, 50), c2 = AxisAngle({0, 1, 0}, 100);
    // Controls at 50 and 100 degrees between ends at 0 and 150 must not move the ends.
    ExpectQuat(QuatBezier(q0, c1, c2, q3, 0), q0.x, q0.y, q0.z, q0.w);
    ExpectQuat(QuatBezier(q0, c1, c2, q3, 1), q3.x, q3.y, q3.z, q3.w);
}

TEST(Hermite, EndsAndTangents) {
    // The large tangents shape only the inside of the curve; its values at t = 0 and 1 stay the
    // end points.
    EXPECT_FLOAT_EQ(Hermite(2, 9, 100, -50, 0), 2);
    EXPECT_FLOAT_EQ(Hermite(2, 9, 100, -50, 1), 9);
    // With tangents p1 - p0 at both ends the curve is the straight line.
    EXPECT_FLOAT_EQ(Hermite(0, 10, 10, 10, 0.25f), 2.5f);
    // Each component runs from its start to start + 10 with tangent 10, so t = 0.5 lands halfway:
    // (5, 6, 7).
    const Vec3 v = Hermite({0, 1, 2}, {10, 11, 12}, {10, 10, 10}, {10, 10, 10}, 0.5f);
    ExpectVec(v, 5, 6, 7);
}

TEST(Ease, Table) {
    struct Case {
        float t, a, b, want;
    } cases[] = {
        {0.37f, 0, 0, 0.37f},      // no easing
        {0.5f, 0.25f, 0.25f, 0.5f},
        {0, 0.25f, 0.25f, 0},
        {1, 0.25f, 0.25f, 1},
        {0.125f, 0.25f, 0.25f, (1 / 1.5f / 0.25f) * 0.125f * 0.125f},
        {1, 0.3f, 0, 1},           // no deceleration: ends on the straight part, not NaN
        {0, 0, 0.3f, 0},
    };
    for (const Case& c : cases) {
        // With a 0.25 acceleration part, t = 0.125 expects 0.125² / (1.5 × 0.25) ≈ 0.0417, a
        // quadratic start.
        EXPECT_NEAR(Ease(c.t, c.a, c.b), c.want, 1e-6f) << c.t << " " << c.a << " " << c.b;
    }
    // Fractions adding to more than 1 are scaled down to fit.
    for (float t = 0; t <= 1.0f; t += 0.05f) EXPECT_FLOAT_EQ(Ease(t, 0.8f, 0.8f), Ease(t, 0.5f, 0.5f));
}

}  // namespace
}  // namespace orv
