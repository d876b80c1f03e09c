#include "objects/billboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "tests/objects/object_fixture.h"

namespace orv {
namespace {

using namespace testing;

Billboard* ReadBillboard(const std::string& body) {
    SceneObject* object = ReadOne("billboard", body);
    // ReadOne returns a SceneObject, and the cast relies on the "billboard" type line. A failed
    // read stays null for the callers' ASSERT_NE.
    return object ? static_cast<Billboard*>(object) : nullptr;
}

// The rotation speed is read times 60 (1 gives 60). Up and right are scaled to length 1: (0, 3, 4)
// has length 5, giving (0, 0.6, 0.8). Color fills tint and leaves no color field, and the empty
// body shows every default.
TEST(BillboardKeywords, EachKeywordSetsItsFields) {
    struct Case {
        const char* body;
        std::vector<std::pair<const char*, const char*>> fields;
    } cases[] = {
        {"size 12", {{"size", "12"}}},
        {"rotation 90 0", {{"spinAngle", "90"}, {"spinSpeed", "0"}}},
        {"rotation 0 1", {{"spinAngle", "0"}, {"spinSpeed", "60"}}},
        {"tiling 4", {{"tiling", "4"}}},
        {"FOV 0.3", {{"fov", "0.3"}}},
        {"alpha 0.5", {{"alpha", "0.5"}}},
        {"orient off", {{"orientOff", "true"}}},
        {"orient", {{"orientOff", "false"}}},
        {"blend", {{"blend", "true"}}},
        {"depth", {{"noDepthTest", "true"}}},
        {"env V(1 2 3)", {{"env", "true"}, {"anchor", "[1, 2, 3]"}}},
        {"oreol V(0 0 5) 2.5", {{"halo", "true"}, {"anchor", "[0, 0, 5]"}, {"haloRadius", "2.5"}}},
        {"flash 0 1 2)",
         {{"flash", "true"}, {"flashTime", "0"}, {"flashDark", "1"}, {"flashLit", "2"}}},
        // No opening parenthesis in the format: three plain numbers scan too.
        {"flash 1 2 3", {{"flashTime", "1"}, {"flashDark", "2"}, {"flashLit", "3"}}},
        {"texture textures\\star.jpg", {{"textured", "true"}, {"texture", "textures\\star.jpg"}}},
        {"up V(0 3 4)", {{"quadUp", "[0, 0.6, 0.8]"}}},
        {"right V(0 0 -2)", {{"quadRight", "[0, 0, -1]"}}},
        {"position V(1 -2 3)", {{"position", "[1, -2, 3]"}}},
        {"color V(0.5 0 1)", {{"tint", "[0.5, 0, 1]"}, {"color", "<missing>"}}},
        {"xy 2", {{"aspect", "2"}}},
        {"",
         {{"size", "5"},
          {"alpha", "1"},
          {"tiling", "1"},
          {"fov", "0.1"},
          {"aspect", "1"},
          {"haloRadius", "1"},
          {"quadUp", "[0, 1, 0]"},
          {"quadRight", "[1, 0, 0]"},
          {"anchor", "[0, 0, 0]"},
          {"tint", "[1, 1, 1]"},
          {"spinAngle", "0"},
          {"position", "[0, 0, 0]"},
          {"flash", "false"},
          {"attachedTo", "null"}}},
    };
    for (const Case& c : cases) {
        Billboard* billboard = ReadBillboard(c.body);
        ASSERT_NE(billboard, nullptr) << c.body;
        const FieldMap fields = Fields(*billboard);
        // Each field name must appear only once in what Fields prints.
        EXPECT_TRUE(fields.duplicates.empty());
        for (const auto& [key, value] : c.fields) {
            EXPECT_EQ(fields[key], value) << c.body << ": " << key;
        }
    }
}

TEST(BillboardKeywords, SpinSpeedDefaultsToARandomRate) {
    SeedRandom(31);
    const double r = RandomUnit();
    SeedRandom(31);
    Billboard* billboard = ReadBillboard("texture textures\\star.jpg");
    ASSERT_NE(billboard, nullptr);
    // Reseeding with 31 makes the reader's first draw r again, and the speed is 60 × (1 − 2r), so
    // it lies from −60 to 60, since RandomUnit divides a draw by 32767.
    EXPECT_FLOAT_EQ(billboard->spinSpeed, static_cast<float>(60.0 * (1.0 - 2.0 * r)));
    EXPECT_STREQ(ReadOne("billboard", "")->name, "");
    EXPECT_STREQ(ReadObjects("billboard\nbegin Named\nend\nENDWORLD\n")[0]->name, "")
        << "a billboard takes no name from its begin line";
}

TEST(BillboardKeywords, ShortKeywordsMatchLongerWords) {
    // "up" also takes "upward ..." lines; one that does not scan keeps the axis and warns.
    Billboard* billboard = ReadBillboard("upward V(1 0 0)\nsystem\nupwind");
    ASSERT_NE(billboard, nullptr);
    EXPECT_TRUE(billboard->system);
    EXPECT_FLOAT_EQ(billboard->quadUp.y, 1.0f);
    EXPECT_TRUE(HasWarning("\"up\" line: 0 of 3", 3));
    EXPECT_TRUE(HasWarning("\"up\" line: 0 of 3", 5));
}

TEST(BillboardKeywords, BadValuesKeepThePreviousOnes) {
    Billboard* billboard = ReadBillboard(
        "up V(0 0 0)\nright V(nan 0 0)\nflash 5\nflash (1 2 3)\nrotation 45\nenv V(1 2)");
    ASSERT_NE(billboard, nullptr);
    // Zero and NaN axes have no direction, so up and right keep (0, 1, 0) and (1, 0, 0).
    EXPECT_FLOAT_EQ(billboard->quadUp.y, 1.0f);
    EXPECT_FLOAT_EQ(billboard->quadRight.x, 1.0f);
    EXPECT_TRUE(HasWarning("\"up\" vector has no direction", 3));
    EXPECT_TRUE(HasWarning("\"right\" vector has no direction", 4));
    EXPECT_TRUE(billboard->flash);
    EXPECT_FLOAT_EQ(billboard->flashTime, 5.0f) << "\"flash (1 2 3)\" reads nothing";
    EXPECT_TRUE(HasWarning("\"flash\" line: 0 of 3", 6));
    // Partial scans keep what they read: "flash 5" sets flashTime and "rotation 45" sets the
    // angle, but "env V(1 2)" leaves the anchor at zero.
    EXPECT_FLOAT_EQ(billboard->spinAngle, 45.0f);
    EXPECT_TRUE(HasWarning("\"rotation\" line: 1 of 2", 7));
    EXPECT_TRUE(billboard->env);
    EXPECT_FLOAT_EQ(billboard->anchor.x, 0.0f);
}

TEST(BillboardKeywords, ParentIsFoundOnlyAmongEarlierObjects) {
    ObjectList list = ReadObjects(
        "billboard\nbegin\nparent Sun V(0 1 0)\nend\n"
        "sphere\nbegin Sun\nend\n"
        "billboard\nbegin\nparent Sun V(0 2 0)\nsys\nend\nENDWORLD\n");
    ASSERT_EQ(list.size(), 3u);
    const auto* before = static_cast<Billboard*>(list[0]);
    const auto* after = static_cast<Billboard*>(list[2]);
    // The first billboard's parent line comes before the sphere named Sun, so it gets no parent
    // but still takes the anchor (0, 1, 0).
    EXPECT_EQ(before->parent, nullptr);
    EXPECT_FLOAT_EQ(before->anchor.y, 1.0f);
    EXPECT_TRUE(HasWarning("parent \"Sun\" is not an earlier object", 3));
    EXPECT_EQ(after->parent, list[1]);
    EXPECT_FLOAT_EQ(after->anchor.y, 2.0f);
    EXPECT_EQ(Fields(*after)["attachedTo"], "Sun");

    ReadObjects("billboard\nbegin\nsys\nend\nENDWORLD\n");
    EXPECT_TRUE(HasWarning("\"sys\" billboard has no parent", 4));
}

TEST(BillboardUpdate, SpinWrapsIntoZeroTo360BothWays) {
    Billboard* forward = ReadBillboard("rotation 350 1");  // 60 degrees per second
    Billboard* backward = ReadBillboard("rotation 5 -1");
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(backward, nullptr);
    forward->Update(0.25);
    backward->Update(0.25);
    // At 60 degrees a second, 0.25 s turns 15 degrees: 350 + 15 = 365 wraps to 5, and 5 − 15 = −10
    // wraps to 350.
    EXPECT_FLOAT_EQ(forward->spinAngle, 5.0f);
    EXPECT_FLOAT_EQ(backward->spinAngle, 350.0f);
}

// With TIME DARK LIT the cycle is DARK + LIT seconds long and starts TIME seconds in; the quad
// is hidden while the time is below DARK.
TEST(BillboardUpdate, FlashCycle) {
    struct Case {
        const char* body;
        const char* pattern;  // dark ('#') or lit ('.') at 0.25 s and then every 0.5 s
    } cases[] = {
        {"flash 0 1 2)", "##....##....##"},
        {"flash 1 1 2)", "....##....##.."},
        {"", ".............."},
    };
    for (const Case& c : cases) {
        Billboard* billboard = ReadBillboard(c.body);
        ASSERT_NE(billboard, nullptr);
        std::string pattern;
        for (size_t i = 0; i < std::strlen(c.pattern); ++i) {
            // Samples fall at 0.25, 0.75, 1.25 s and so on. For "flash 1 1 2)" the first sample is
            // cycle time 1.25, past the dark second. The fifth, at 2.25 s, is cycle time 3.25,
            // which wraps to 0.25 and is dark.
            billboard->Update(i == 0 ? 0.25 : 0.5);
            pattern += billboard->FlashDark() ? '#' : '.';
        }
        EXPECT_EQ(pattern, c.pattern) << c.body;
    }
}

}  // namespace
}  // namespace orv
