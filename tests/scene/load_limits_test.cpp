// The limits that keep a hostile archive's scene load bounded. Each case crosses one limit,
// lowered for the test, with a small archive: the load warns naming the entry (and line) where
// the limit was reached, keeps what came before, and goes on with what still fits.
#include <gtest/gtest.h>

#include <string>

#include "camera/camera.h"
#include "core/diagnostics.h"
#include "objects/particle_system.h"
#include "platform/headless_gl.h"
#include "resources/load_limits.h"
#include "resources/mesh_file.h"
#include "scene/scene_loader.h"
#include "tests/resources/image_fixtures.h"
#include "tests/support/le_bytes.h"
#include "tests/support/test_archive.h"

// Mesa's software driver keeps a block it never frees (see geometry_test.cpp).
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace orv {
namespace {

// A mesh entry of `triangles` triangles, all on one point (every index 0).
std::string FlatMesh(uint32_t triangles) {
    std::string out;
    test::PutU32(out, 1);
    test::PutU32(out, triangles);
    test::PutU32(out, 1);
    return out + std::string(MeshFileSize(1, triangles, 1) - out.size(), '\0');
}

std::string Tga(int side) {
    return test::MakeTga({2, 32}, side, side, test::TestPattern(side, side));
}

// "sphere" blocks named NAME0, NAME1, ...
std::string Spheres(const std::string& name, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "sphere\nbegin " + name + std::to_string(i) + "\nend\n";
    return out;
}

// One world "world" in the environment "space" whose sky is sky.txt, reading `files` in order.
test::TestFiles OneWorld(const std::vector<std::string>& files) {
    std::string worlds = "world world\nenv space\n";
    for (const std::string& f : files) worlds += "objects " + f + "\n";
    return {{"texture.txt", "END_TEXT\n"},
            {"env.txt", "env space\nfirstpass sky.txt\nend\nENV_END\n"},
            {"sky.txt", "sphere\nbegin Sky\nend\nENDWORLD\n"},
            {"worlds.txt", worlds + "end\nWORLD_END\n"}};
}

test::TestFiles With(test::TestFiles files, const test::TestFiles& more) {
    for (const auto& f : more) {
        bool replaced = false;
        for (auto& g : files) {
            if (g.first == f.first) {
                g.second = f.second;
                replaced = true;
            }
        }
        if (!replaced) files.push_back(f);
    }
    return files;
}

class LoadLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.ok()) << gl_.error(); }

    // Loads the whole scene from `files` as the saver does, under `limits`.
    void Load(const test::TestFiles& files, const LoadLimits& limits) {
        test::ScopedTestArchive archive(files);
        ClearDiagnostics();
        SceneLoadSteps steps;
        steps.limits = limits;
        Camera camera;
        LoadSceneContent(scene_, camera, steps);
    }
    // The warnings about `entry` (at `line`, unless it is -1) that contain `fragment`.
    static int Warnings(const std::string& entry, int line, const std::string& fragment) {
        int n = 0;
        for (const Diagnostic& d : Diagnostics()) {
            n += d.entry == entry && (line < 0 || d.line == line) &&
                 d.message.find(fragment) != std::string::npos;
        }
        return n;
    }
    static std::string AllWarnings() {
        std::string all;
        for (const Diagnostic& d : Diagnostics())
            all += d.entry + ":" + std::to_string(d.line) + ": " + d.message + "\n";
        return all;
    }
    const ObjectList& WorldObjects() {
        EXPECT_EQ(scene_.worlds.size(), 1u);
        static const ObjectList none;
        return scene_.worlds.empty() ? none : scene_.worlds[0]->objects;
    }

    platform::HeadlessGL gl_{64, 64};
    Scene scene_;
};

// Entries: the reads of a load and the bytes they bring.
TEST_F(LoadLimitsTest, EntryReadsStopAtTheLimitReportingTheFirstRefused) {
    // Reads: texture.txt, the built-in meshes (env.dat once, sphere.dat three times, all
    // missing here), env.txt, sky.txt, worlds.txt: 8; then a.txt is the 9th.
    LoadLimits limits;
    limits.entryReads = 9;
    Load(With(OneWorld({"a.txt", "b.txt", "c.txt"}),
              {{"a.txt", Spheres("A", 1) + "ENDWORLD\n"},
               {"b.txt", Spheres("B", 1) + "ENDWORLD\n"},
               {"c.txt", Spheres("C", 1) + "ENDWORLD\n"}}),
         limits);
    ASSERT_EQ(WorldObjects().size(), 1u) << AllWarnings();
    EXPECT_STREQ(WorldObjects()[0]->name, "A0");
    EXPECT_EQ(Warnings("b.txt", 0, "9 entries, the most one load may read"), 1) << AllWarnings();
    EXPECT_EQ(Warnings("c.txt", 0, "not read"), 0) << "only the first refusal is reported";
}

TEST_F(LoadLimitsTest, AnEntryBeyondTheBytesLeftIsRefusedAndSmallerOnesStillLoad) {
    LoadLimits limits;
    limits.entryBytes = 2000;
    const std::string big = Spheres("Big", 1) + "ENDWORLD\n" + std::string(2000, '#');
    Load(With(OneWorld({"big.txt", "small.txt"}),
              {{"big.txt", big}, {"small.txt", Spheres("Small", 1) + "ENDWORLD\n"}}),
         limits);
    ASSERT_EQ(WorldObjects().size(), 1u) << AllWarnings();
    EXPECT_STREQ(WorldObjects()[0]->name, "Small0");
    EXPECT_EQ(Warnings("big.txt", 0, "past the 2000 bytes of entries one load may read"), 1)
        << AllWarnings();
}

// Pictures: how many the list may name, and the texels of all of them together.
TEST_F(LoadLimitsTest, TheTextureListStopsAtItsLimit) {
    LoadLimits limits;
    limits.textures = 2;
    // Names that are neither JPEG nor TGA still take a place in the library.
    Load(With(OneWorld({}), {{"texture.txt", "a.png\nb.png\n\nc.png\nd.png\nEND_TEXT\n"}}),
         limits);
    const std::vector<TextureInfo> textures = scene_.resources.TextureList();
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[1].path, "textures\\b.png");
    EXPECT_EQ(Warnings("texture.txt", 4, "\"c.png\""), 1) << AllWarnings();
}

TEST_F(LoadLimitsTest, APictureBeyondTheTexelsLeftGetsNoTextureAndSmallerOnesStillLoad) {
    LoadLimits limits;
    limits.texels = 400;
    Load(With(OneWorld({}), {{"texture.txt", "a.tga\nb.tga\nc.tga\nEND_TEXT\n"},
                             {"textures\\a.tga", Tga(16)},    // 256 texels
                             {"textures\\b.tga", Tga(16)},    // 512 in all: refused
                             {"textures\\c.tga", Tga(8)}}),  // 320 in all
         limits);
    const std::vector<TextureInfo> textures = scene_.resources.TextureList();
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_NE(textures[0].id, 0u);
    EXPECT_EQ(textures[1].id, 0u);
    EXPECT_NE(textures[2].id, 0u);
    EXPECT_EQ(Warnings("textures\\b.tga", 0, "the 400 texels one scene may hold (256 used"), 1)
        << AllWarnings();
}

// Display lists: the triangles of every mesh compiled while the scene loads.
TEST_F(LoadLimitsTest, AMeshBeyondTheTrianglesLeftIsNotDrawnAndSmallerOnesStillAre) {
    // The sphere mesh is compiled into four lists: 4 x 2 triangles; then 10 do not fit in the 7
    // left, 1 does.
    LoadLimits limits;
    limits.triangles = 15;
    ScopedLoadBudget budget(limits);
    test::ScopedTestArchive archive({{"meshes\\sphere.dat", FlatMesh(2)},
                                     {"meshes\\big.dat", FlatMesh(10)},
                                     {"meshes\\small.dat", FlatMesh(1)}});
    ClearDiagnostics();
    SceneResources resources;
    resources.LoadBuiltinGeometry();
    resources.LoadCurrentGeometry("meshes\\big.dat");
    resources.LoadCurrentGeometry("meshes\\small.dat");
    EXPECT_EQ(budget.budget().trianglesUsed(), 9u);
    EXPECT_EQ(Warnings("meshes\\big.dat", 0, "its 10 triangles would take the scene past the 15"),
              1)
        << AllWarnings();
    EXPECT_EQ(Warnings("meshes\\small.dat", -1, ""), 0) << AllWarnings();
}

// Objects: per file, per scene, and the particles of all systems.
TEST_F(LoadLimitsTest, ObjectsStopAtTheLimitOfTheirFileAndOfTheScene) {
    struct Case {
        const char* name;
        uint32_t per_file, per_scene;
        std::vector<std::string> kept;  // world objects, in order
        const char* entry;
        int line;
        const char* warning;
    } cases[] = {
        // The third object of a.txt (line 7) is one too many for a file; b.txt is another file.
        {"per file", 2, 100, {"A0", "A1", "B0"}, "a.txt", 7, "the file already has 2 objects"},
        // The sky's object and two of a.txt fill the scene; b.txt's first is refused.
        {"per scene", 100, 3, {"A0", "A1"}, "b.txt", 1, "the scene already has 3 objects"},
    };
    for (const Case& c : cases) {
        LoadLimits limits;
        limits.objectsPerFile = c.per_file;
        limits.objectsPerScene = c.per_scene;
        scene_ = Scene{};
        Load(With(OneWorld({"a.txt", "b.txt"}),
                  {{"a.txt", Spheres("A", 3) + "ENDWORLD\n"},
                   {"b.txt", Spheres("B", 1) + "ENDWORLD\n"}}),
             limits);
        std::vector<std::string> kept;
        for (const SceneObject* o : WorldObjects()) kept.push_back(o->name);
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(Warnings(c.entry, c.line, c.warning), 1) << c.name << "\n" << AllWarnings();
    }
}

TEST_F(LoadLimitsTest, ParticlesAreCutToWhatTheSceneHasLeft) {
    LoadLimits limits;
    limits.particlesPerScene = 100;
    // A system's second "dens" line replaces its first: 30 held, not 80.
    Load(With(OneWorld({"ps.txt"}), {{"ps.txt",
                                      "ps\nbegin\ndens 50\ndens 30\nline\nend\n"   // 30
                                      "ps\nbegin\ndens 60\ncirc\nend\n"            // 90
                                      "ps\nbegin\ndens 60\nflash\nend\n"           // cut to 10
                                      "ps\nbegin\ndens 5\nend\n"                   // cut to 0
                                      "ENDWORLD\n"}}),
         limits);
    const ObjectList& objects = WorldObjects();
    ASSERT_EQ(objects.size(), 4u);
    const int want[] = {30, 60, 10, 0};
    for (size_t i = 0; i < 4; ++i) {
        const auto& ps = static_cast<const ParticleSystem&>(*objects[i]);
        EXPECT_EQ(ps.particleCount, want[i]) << i;
        EXPECT_EQ(ps.positions.size(), static_cast<size_t>(want[i])) << i;
    }
    EXPECT_EQ(Warnings("ps.txt", 14, "past the 100 particles it may have; cut to 10"), 1)
        << AllWarnings();
    EXPECT_EQ(Warnings("ps.txt", 19, "cut to 0"), 1) << AllWarnings();
}

TEST_F(LoadLimitsTest, WorldAndEnvironmentListsStopAtTheirLimit) {
    LoadLimits limits;
    limits.environments = 1;
    limits.worlds = 2;
    Load({{"texture.txt", "END_TEXT\n"},
          {"env.txt", "env space\nend\nenv other\nend\nENV_END\n"},
          {"worlds.txt",
           "world world\nenv space\nend\nworld two\nenv space\nend\n"
           "world three\nenv space\nend\nWORLD_END\n"}},
         limits);
    ASSERT_EQ(scene_.environments.size(), 1u);
    ASSERT_EQ(scene_.worlds.size(), 2u);
    EXPECT_STREQ(scene_.worlds[1]->name, "two");
    EXPECT_EQ(Warnings("env.txt", 3, "more than 1 environments"), 1) << AllWarnings();
    EXPECT_EQ(Warnings("worlds.txt", 7, "more than 2 worlds"), 1) << AllWarnings();
}

// The figures in force outside a scene load are the defaults, and a load's own limits go away
// with it.
TEST(LoadLimits, ALoadsLimitsAreInForceOnlyWhileItRuns) {
    EXPECT_EQ(ActiveLoadBudget(), nullptr);
    EXPECT_EQ(LimitsInForce().objectsPerScene, LoadLimits{}.objectsPerScene);
    {
        LoadLimits small;
        small.objectsPerScene = 5;
        ScopedLoadBudget outer(small);
        EXPECT_EQ(LimitsInForce().objectsPerScene, 5u);
        {
            ScopedLoadBudget inner;
            EXPECT_EQ(ActiveLoadBudget(), &inner.budget());
        }
        EXPECT_EQ(ActiveLoadBudget(), &outer.budget());
    }
    EXPECT_EQ(ActiveLoadBudget(), nullptr);
}

}  // namespace
}  // namespace orv
