/*
 * Tests how a sphere reads its keyword lines, the state the reader carries from one sphere to the
 * next within a file, and the sphere's per-frame Update. The helpers read a single sphere block or
 * a whole file through the object fixture and cast the results to Sphere, while Fields prints
 * every field into a name-to-text map for table checks. Reading and updating both draw random
 * numbers, so each test seeds first and then replays the same seed to get its expected values,
 * which makes the order of the draws part of what is checked. Warnings are matched by text and,
 * where a number is given, by the file line they name.
 */
#include "objects/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "tests/objects/object_fixture.h"

namespace orv {
namespace {

using namespace testing;

// Reads one "sphere" block with this body and returns null when nothing was read, which is why
// every caller asserts non-null before using the result.
Sphere* ReadSphere(const std::string& body) {
    SceneObject* object = ReadOne("sphere", body);
    return object ? static_cast<Sphere*>(object) : nullptr;
}

// The cast is unchecked, so this is only valid for files made of nothing but sphere blocks.
std::vector<Sphere*> Spheres(const ObjectList& list) {
    std::vector<Sphere*> spheres;
    for (SceneObject* object : list) spheres.push_back(static_cast<Sphere*>(object));
    return spheres;
}

// The tolerance is absolute and defaults to 1e-3, which leaves room for positions that come out of
// trigonometry.
void ExpectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Some cases check side effects rather than the field named. "tiling" zeroes detiling and
// "detiling" resets tiling to 1, so each clears the other. "env" zeroes spinSpeed. "uranmoon" is
// not taken as "moon". An anchored position of x = 2000 is stored as 0.
TEST(SphereKeywords, EachKeywordSetsItsFields) {
    struct Case {
        const char* body;
        std::vector<std::pair<const char*, const char*>> fields;
    } cases[] = {
        {"radius 2.5", {{"radius", "2.5"}}},
        {"FOV 0.5", {{"fov", "0.5"}}},
        {"alpha 0.25", {{"alpha", "0.25"}}},
        {"tiling 3", {{"tiling", "3"}, {"detiling", "0"}}},
        {"detiling 45", {{"detiling", "45"}, {"tiling", "1"}}},
        {"period 27", {{"period", "27"}}},
        {"env", {{"env", "true"}, {"spinSpeed", "0"}}},
        {"light", {{"unlit", "true"}}},
        {"specular", {{"specular", "true"}}},
        {"depth", {{"noDepthWrite", "true"}}},
        {"wire", {{"wire", "true"}}},
        {"system", {{"satellite", "true"}}},  // keywords are prefixes
        {"uranmoon", {{"tiltedSatellite", "true"}, {"moon", "false"}}},
        {"plt", {{"fixedOrbit", "true"}}},
        {"mask", {{"mask", "true"}}},
        {"ring", {{"ring", "true"}}},
        {"moon", {{"moon", "true"}, {"moonSpeed", "2"}}},
        {"orbit", {{"anchored", "false"}}},
        {"rnd", {{"randomFlash", "true"}}},
        {"atmo", {{"atmosphere", "true"}}},
        {"scatter", {{"atmosphere", "true"}}},
        {"flash", {{"flash", "true"}, {"flashOn", "true"}, {"flashPhase", "0"}}},
        {"texture textures\\earth.jpg",
         {{"textured", "true"}, {"texture", "textures\\earth.jpg"}, {"tgaTexture", "false"}}},
        {"texture textures\\glow.tga", {{"tgaTexture", "true"}}},
        {"rotation V(1 0 0) 30 4",
         {{"rotationAxis", "[1, 0, 0]"}, {"spin", "30"}, {"spinSpeed", "4"}}},
        {"orient V(0 0 1) 45", {{"orientAxis", "[0, 0, 1]"}, {"orientAngle", "45"}}},
        {"color V(0.5 0.25 1)", {{"color", "[0.5, 0.25, 1]"}}},
        {"position V(2000 5 -7)", {{"position", "[0, 5, -7]"}, {"basePosition", "[0, 5, -7]"}}},
        // Defaults, untouched by lines that match nothing.
        {"nothing here",
         {{"radius", "5"},
          {"spinSpeed", "0.2"},
          {"rotationAxis", "[0, 1, 0]"},
          {"orientAxis", "[1, 0, 0]"},
          {"orientAngle", "90"},
          {"alpha", "1"},
          {"fov", "1"},
          {"color", "[1, 1, 1]"},
          {"anchored", "true"},
          {"moonSpeed", "0.5"},
          {"flashPhase", "1"},
          {"flashPeriod", "1"},
          {"flashOn", "false"},
          {"position", "[0, 0, 0]"},
          {"parent", "null"}}},
    };
    // Reading draws random defaults such as the moon angle and the flash offsets, so the seed is
    // reset for each case to keep the printed fields the same on every run.
    for (const Case& c : cases) {
        SeedRandom(1);
        Sphere* sphere = ReadSphere(c.body);
        ASSERT_NE(sphere, nullptr) << c.body;
        const FieldMap fields = Fields(*sphere);
        // Fields reports any field name that is printed twice; an empty list means every key in
        // the table maps to exactly one field.
        EXPECT_TRUE(fields.duplicates.empty());
        for (const auto& [key, value] : c.fields) {
            EXPECT_EQ(fields[key], value) << c.body << ": " << key;
        }
    }
}

// The reader should draw three numbers in this order: the moon angle scaled by 350, then flash
// offset S, then flash offset T. Changing that order in the reader makes this test fail even
// though each value still lies in range.
TEST(SphereKeywords, RandomDefaultsAreDrawnInOrder) {
    SeedRandom(1234);
    const double angle = 350.0 * RandomUnit();
    const double s = RandomUnit();
    const double t = RandomUnit();
    SeedRandom(1234);
    Sphere* sphere = ReadSphere("");
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->moonAngle, static_cast<float>(angle));
    EXPECT_FLOAT_EQ(sphere->flashOffsetS, static_cast<float>(s));
    EXPECT_FLOAT_EQ(sphere->flashOffsetT, static_cast<float>(t));
}

TEST(SphereKeywords, NameComesFromTheBeginLine) {
    ObjectList list = ReadObjects(
        "sphere\nbegin Earth\nend\n"
        "sphere\nbegin\nend\n"
        "sphere\nbegin Twentycharacters_xx\nend\nENDWORLD\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0]->name, "Earth");
    EXPECT_STREQ(list[1]->name, "");
    EXPECT_STREQ(list[2]->name, "Twentycharacte");
    EXPECT_TRUE(HasWarning("longer than 14", 8));
}

// An anchored sphere is read 2000 units along x from where it stands; "orbit" clears the
// anchor only for "position" lines after it.
TEST(SphereKeywords, PositionShiftDependsOnOrbitBeforeIt) {
    // Example of the shift: an anchored V(100 0 0) is stored as x = 100 - 2000 = -1900. In every
    // case basePosition is stored equal to position.
    struct Case {
        const char* body;
        Vec3 position;
        bool anchored;
    } cases[] = {
        {"position V(100 0 0)", {-1900, 0, 0}, true},
        {"orbit\nposition V(100 0 0)", {100, 0, 0}, false},
        {"position V(100 0 0)\norbit", {-1900, 0, 0}, false},
        {"position V(100 1 2)\norbit\nposition V(100 1 2)", {100, 1, 2}, false},
    };
    // The third case shows that "orbit" clears anchored even when it comes after the position
    // line, but it does not undo a shift that has already been applied.
    for (const Case& c : cases) {
        Sphere* sphere = ReadSphere(c.body);
        ASSERT_NE(sphere, nullptr);
        ExpectNear(sphere->position, c.position);
        ExpectNear(sphere->basePosition, c.position);
        EXPECT_EQ(sphere->anchored, c.anchored) << c.body;
    }
}

TEST(SphereKeywords, ValuesThatDoNotScanKeepThePreviousOnesWithAWarning) {
    // A position that does not scan whole is not stored (nor shifted a second time).
    Sphere* sphere = ReadSphere(
        "position V(2100 0 0)\nposition V(7 oops 0)\nradius\n"
        "rotation V(1 0 0) 15\ntexture\nparent");
    // The first line is shifted to 2100 - 2000 = 100. The second scans only 1 of 3 values, so it
    // is dropped entirely and not shifted again. A bare "radius" keeps the default of 5.
    ASSERT_NE(sphere, nullptr);
    ExpectNear(sphere->position, {100, 0, 0});
    ExpectNear(sphere->basePosition, {100, 0, 0});
    EXPECT_FLOAT_EQ(sphere->radius, 5.0f);
    // Unlike position, a rotation line that scans 4 of 5 values still stores the four it read: the
    // axis and a spin of 15.
    ExpectNear(sphere->rotationAxis, {1, 0, 0});
    EXPECT_FLOAT_EQ(sphere->spin, 15.0f);
    EXPECT_FLOAT_EQ(sphere->spinSpeed, 0.2f) << "the missing fifth value keeps the default";
    EXPECT_FALSE(sphere->textured);
    // The line numbers 4 to 8 follow the five body lines in order.
    EXPECT_TRUE(HasWarning("\"position\" line: 1 of 3", 4));
    EXPECT_TRUE(HasWarning("\"radius\" line: 0 of 1", 5));
    EXPECT_TRUE(HasWarning("\"rotation\" line: 4 of 5", 6));
    EXPECT_TRUE(HasWarning("\"texture\" line names nothing", 7));
    EXPECT_TRUE(HasWarning("\"parent\" line names nothing", 8));
}

// Each later moon is 0.75 times the previous moon's speed: 2, then 1.5, then 1.125. The non-moon
// in between neither takes a factor nor breaks the sequence.
TEST(SphereFileState, SuccessiveMoonsOrbitSlowerAndEachFileStartsAfresh) {
    const std::string file =
        "sphere\nbegin\nmoon\nend\n"
        "sphere\nbegin\nend\n"  // not a moon: keeps the base speed and takes no factor
        "sphere\nbegin\nmoon\nend\n"
        "sphere\nbegin\nmoon\nend\nENDWORLD\n";
    std::vector<Sphere*> s = Spheres(ReadObjects(file));
    ASSERT_EQ(s.size(), 4u);
    EXPECT_FLOAT_EQ(s[0]->moonSpeed, 2.0f);
    EXPECT_FLOAT_EQ(s[1]->moonSpeed, 0.5f);
    EXPECT_FLOAT_EQ(s[2]->moonSpeed, 1.5f);
    EXPECT_FLOAT_EQ(s[3]->moonSpeed, 1.125f);
    // Reading the same file a second time restarts the first moon at 2, so the counter does not
    // carry over between files.
    s = Spheres(ReadObjects(file));
    EXPECT_FLOAT_EQ(s[0]->moonSpeed, 2.0f);
}

// All six spheres are given a period of 0.5. The table shows the first two on at phases 0 and
// 0.25, followed by four off at phases 0, 0.25, 0.5 and 0.75.
TEST(SphereFileState, SuccessiveFlashesStartStaggered) {
    std::string file;
    for (int i = 0; i < 6; ++i) file += "sphere\nbegin\nflash\nend\n";
    file += "ENDWORLD\n";
    const struct {
        bool on;
        float phase;
    } expected[] = {{true, 0},      {true, 0.25f}, {false, 0},
                    {false, 0.25f}, {false, 0.5f}, {false, 0.75f}};
    std::vector<Sphere*> s = Spheres(ReadObjects(file));
    ASSERT_EQ(s.size(), 6u);
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i]->flashOn, expected[i].on) << i;
        EXPECT_FLOAT_EQ(s[i]->flashPhase, expected[i].phase) << i;
        EXPECT_FLOAT_EQ(s[i]->flashPeriod, 0.5f) << i;
    }
    s = Spheres(ReadObjects("sphere\nbegin\nflash\nend\nENDWORLD\n"));
    EXPECT_TRUE(s[0]->flashOn) << "a new file starts the counter again";
    EXPECT_FLOAT_EQ(s[0]->flashPhase, 0.0f);
}

// The TGA flag of the last textured sphere passes on to later spheres of the file; "atmo" and
// "scatter" clear the sphere's own flag but not what it passes on.
TEST(SphereFileState, TgaFlagPassesOnToLaterSpheres) {
    std::vector<Sphere*> s = Spheres(ReadObjects(
        "sphere\nbegin\nend\n"
        "sphere\nbegin\ntexture textures\\a.tga\nend\n"
        "sphere\nbegin\nend\n"
        "sphere\nbegin\natmo\nend\n"
        "sphere\nbegin\nscatter\nend\n"
        "sphere\nbegin\nend\n"
        "sphere\nbegin\natmo\ntexture textures\\b.tga\nend\n"  // texture after atmo sets it
        "sphere\nbegin\ntexture textures\\c.jpg\nend\n"
        "sphere\nbegin\nend\nENDWORLD\n"));
    // Sphere 1 sets the flag. Spheres 2 and 5 inherit it, and 5 inherits it across the two
    // atmosphere spheres in between. Sphere 6 sets it again because its texture comes after
    // "atmo". The .jpg on sphere 7 clears it for itself and for sphere 8.
    const bool expected[] = {false, true, true, false, false, true, true, false, false};
    ASSERT_EQ(s.size(), std::size(expected));
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i]->tgaTexture, expected[i]) << i;
    EXPECT_FALSE(s[2]->textured) << "only the flag is passed on";
}

TEST(SphereKeywords, ParentIsFoundOnlyAmongEarlierObjects) {
    ObjectList list = ReadObjects(
        "sphere\nbegin Sun\nparent Earth\nend\n"
        "sphere\nbegin Earth\nparent Sun\nend\n"
        "sphere\nbegin Earth_with_a_long_name\nend\n"
        "sphere\nbegin\nparent Earth_with_a_long_name\nend\nENDWORLD\n");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->parent, nullptr);
    EXPECT_TRUE(HasWarning("parent \"Earth\" is not an earlier object", 3));
    EXPECT_EQ(list[1]->parent, list[0]);
    // Long names are cut alike in the name and in the parent line, so they still match.
    EXPECT_EQ(list[3]->parent, list[2]);
}

// Spin 300 with a speed of 100 per second: 0.5 s gives 350, and the next 0.5 s gives 400, which
// wraps by 360 to 40.
TEST(SphereUpdate, SpinWrapsOnceAbove360) {
    Sphere* sphere = ReadSphere("rotation V(0 1 0) 300 100");
    ASSERT_NE(sphere, nullptr);
    sphere->Update(0.5);
    EXPECT_FLOAT_EQ(sphere->spin, 350.0f);
    sphere->Update(0.5);
    EXPECT_FLOAT_EQ(sphere->spin, 40.0f);
}

TEST(SphereUpdate, MoonOrbitsOnlyWhenUnanchoredOrUnlit) {
    // Both reads use the same seed, so they draw the same random defaults. The fixed moon is read
    // at 2010 - 2000 = 10.
    SeedRandom(5);
    Sphere* fixed = ReadSphere("moon\nposition V(2010 0 0)");
    SeedRandom(5);
    Sphere* orbiting = ReadSphere("moon\norbit\nposition V(10 0 0)");
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(orbiting, nullptr);
    // Start the orbit at a known angle: 2 x moonSpeed 2 = 4 degrees per second.
    orbiting->moonAngle = fixed->moonAngle = 80.0f;
    // 80 + 4 x 2.5 = 90 degrees.
    orbiting->Update(2.5);
    fixed->Update(2.5);
    EXPECT_FLOAT_EQ(orbiting->moonAngle, 90.0f);
    EXPECT_FLOAT_EQ(orbiting->spin, 90.0f) << "the spin follows the orbit";
    // A right-hand turn about +y by 90 degrees takes +x to -z.
    ExpectNear(orbiting->position, {0, 0, -10});
    // The anchored moon does not orbit, so it keeps its read position.
    ExpectNear(fixed->position, {10, 0, 0});

    orbiting->moonAngle = 359.0f;
    // 359 + 4 x 0.5 = 361, which wraps to 1.
    orbiting->Update(0.5);
    EXPECT_FLOAT_EQ(orbiting->moonAngle, 1.0f);
}

TEST(SphereUpdate, FixedOrbitPlacesThePlanetFarOut) {
    Sphere* plt = ReadSphere("plt\nposition V(5 6 7)");
    Sphere* unlit = ReadSphere("plt\nlight\nposition V(5 6 7)");
    ASSERT_NE(plt, nullptr);
    ASSERT_NE(unlit, nullptr);
    plt->Update(0.01);
    unlit->Update(0.01);
    // With "light" the sphere keeps its read position of 5 - 2000 = -1995 instead of being moved
    // out.
    ExpectNear(plt->position, {618000, 123600, 0});
    ExpectNear(unlit->position, {-1995, 6, 7});
}

TEST(SphereUpdate, SatellitePlacement) {
    ObjectList list = ReadObjects(
        "sphere\nbegin Planet\nposition V(2000 0 100)\nend\n"
        "sphere\nbegin\nsys\nparent Planet\nrotation V(0 1 0) 90 0\nposition V(2010 0 0)\nend\n"
        "sphere\nbegin\nsys\nuranmoon\nparent Planet\nrotation V(0 1 0) 90 0\n"
        "position V(2010 0 0)\nend\n"
        "sphere\nbegin\nsys\nuranmoon\nparent Nobody\nposition V(2010 0 0)\nend\n"
        "sphere\nbegin Origin\nend\n"
        "sphere\nbegin\nsys\nuranmoon\nparent Origin\nposition V(2010 0 0)\nend\nENDWORLD\n");
    std::vector<Sphere*> s = Spheres(list);
    ASSERT_EQ(s.size(), 6u);
    // A step of zero advances neither spin nor orbit, so only placement relative to the parent
    // moves the satellites. The planet is read at (0, 0, 100).
    for (Sphere* sphere : s) sphere->Update(0.0);
    // Turned clockwise about +y by the spin of 90 degrees: +x to +z.
    ExpectNear(s[1]->position, {0, 0, 10});
    // Ten units out along +y x (0, 0, 100) = +x, then turned clockwise about the parent's
    // direction (+z) by 90 degrees: +x to -y.
    ExpectNear(s[2]->position, {0, -10, 0});
    // No parent, or a parent at the origin: the placement is skipped, no NaN.
    EXPECT_TRUE(HasWarning("parent \"Nobody\""));
    EXPECT_TRUE(HasWarning("satellite sphere \"\" has no parent"));
    ExpectNear(s[3]->position, {10, 0, 0});
    ExpectNear(s[5]->position, {10, 0, 0});
}

// The period is 0.5. After 0.25 s the phase of 0.25 is still within the period, so the flash stays
// on.
TEST(SphereUpdate, FlashTimerSwitchesAndDrawsOffsetsAtSwitchOn) {
    Sphere* sphere = ReadSphere("flash");  // starts on, phase 0, period 0.5
    ASSERT_NE(sphere, nullptr);
    SeedRandom(77);
    const uint32_t start = RandomState();
    sphere->Update(0.25);
    EXPECT_TRUE(sphere->flashOn);
    sphere->Update(0.375);  // 0.625 > 0.5: off; no draws while switching off
    EXPECT_FALSE(sphere->flashOn);
    // 0.625 - 0.5 = 0.125 carries into the off period.
    EXPECT_FLOAT_EQ(sphere->flashPhase, 0.125f);
    // The random state is unchanged, which proves that switching off draws nothing.
    EXPECT_EQ(RandomState(), start);
    sphere->Update(0.5);  // 0.625: on again, with a new offset and turn
    EXPECT_TRUE(sphere->flashOn);
    EXPECT_FLOAT_EQ(sphere->flashPhase, 0.125f);
    EXPECT_FLOAT_EQ(sphere->flashPeriod, 0.5f);
    // Replaying seed 77 gives the switch-on draws in order: offset S, offset T, then the turn
    // scaled by 180.
    SeedRandom(77);
    EXPECT_FLOAT_EQ(sphere->flashOffsetS, static_cast<float>(RandomUnit()));
    EXPECT_FLOAT_EQ(sphere->flashOffsetT, static_cast<float>(RandomUnit()));
    EXPECT_FLOAT_EQ(sphere->flashTurn, static_cast<float>(180.0 * RandomUnit()));
}

TEST(SphereUpdate, RandomFlashDrawsThePeriodFirst) {
    // "flash" starts the sphere on with a period of 0.5, so 0.75 s switches it off. The expected
    // phase is 0, not the 0.25 left over.
    Sphere* sphere = ReadSphere("flash\nrnd");
    ASSERT_NE(sphere, nullptr);
    SeedRandom(9);
    sphere->Update(0.75);  // switches off: one draw for the off period
    SeedRandom(9);
    const double off = RandomUnit();
    EXPECT_FALSE(sphere->flashOn);
    EXPECT_FLOAT_EQ(sphere->flashPhase, 0.0f);
    // The off period lies in [0.1, 0.2), so the following 0.25 s always switches the flash back
    // on.
    EXPECT_FLOAT_EQ(sphere->flashPeriod, static_cast<float>(0.1 + 0.1 * off));
    sphere->Update(0.25);  // switches on: the on period, then offset S, T and turn
    SeedRandom(9);
    // This skips the draw already spent on the off period.
    RandomUnit();
    const double on = RandomUnit();
    const double s = RandomUnit(), t = RandomUnit(), turn = RandomUnit();
    EXPECT_TRUE(sphere->flashOn);
    EXPECT_FLOAT_EQ(sphere->flashPeriod, static_cast<float>(0.4 + 0.4 * on));
    EXPECT_FLOAT_EQ(sphere->flashOffsetS, static_cast<float>(s));
    EXPECT_FLOAT_EQ(sphere->flashOffsetT, static_cast<float>(t));
    EXPECT_FLOAT_EQ(sphere->flashTurn, static_cast<float>(180.0 * turn));
}

TEST(SphereUpdate, TimerRunsForSpheresWithoutFlash) {
    Sphere* sphere = ReadSphere("");
    ASSERT_NE(sphere, nullptr);
    // Without "flash" the defaults are phase 1, period 1 and off. Phase 2.25 minus the period
    // gives 1.25, and switching on sets the period to 0.5.
    sphere->Update(1.25);  // phase 1 + 1.25 passes the period of 1
    EXPECT_TRUE(sphere->flashOn);
    EXPECT_FLOAT_EQ(sphere->flashPhase, 1.25f);
    EXPECT_FLOAT_EQ(sphere->flashPeriod, 0.5f);
}

}  // namespace
}  // namespace orv
