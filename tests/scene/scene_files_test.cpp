// Whole scenes read from an archive: environments, worlds and the object files they name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/diagnostics.h"
#include "objects/billboard.h"
#include "scene/scene.h"
#include "tests/support/progress_counter.h"
#include "tests/support/test_archive.h"

namespace orv {
namespace {

// Loads env.txt, then worlds.txt, from the test archive into a scene, clearing diagnostics first
// and counting progress reports across both files.
class SceneFiles : public ::testing::Test {
protected:
    void Load() { Load(scene_); }
    void Load(Scene& scene) {
        ClearDiagnostics();
        const test::ProgressCounter counter;
        // One load target serves both files, so environment and world objects go into the same
        // scene store.
        const ObjectLoad load{scene.objects, scene.resources, 600};
        // Environments come first because the world reader looks them up by name in this list.
        LoadEnvironments(scene.environments, load, "env.txt");
        LoadWorlds(scene.worlds, scene.environments, load, "worlds.txt");
        progress_ = counter.count();
    }
    // Matches by archive entry, so a warning can be pinned to the object file that caused it.
    bool Warned(const std::string& entry, const std::string& fragment) {
        for (const Diagnostic& d : Diagnostics())
            if (d.entry == entry && d.message.find(fragment) != std::string::npos) return true;
        return false;
    }
    Scene scene_;
    int progress_ = 0;
};

// sky.txt and sky2.txt fill the first-pass list in order and glare.txt the post-pass list, and
// both worlds point at these lists. a.txt, read once per world, makes new objects each time.
// Progress is 3 environment objects, plus 1 for first, plus 2 for world: 6.
TEST_F(SceneFiles, WorldsShareTheirEnvironmentsListsAndFilesAppendInOrder) {
    test::ScopedTestArchive archive({
        {"env.txt", "env space\nfirstpass sky.txt\nfirstpass sky2.txt\npostpass glare.txt\nend\nENV_END\n"},
        {"worlds.txt",
         "world first\nenv space\nobjects a.txt\nend\n"
         "world world\nenv space\nobjects b.txt\nobjects a.txt\nend\nWORLD_END\n"},
        {"sky.txt", "sphere\nbegin Sky\nenv\nend\nENDWORLD\n"},
        {"sky2.txt", "billboard\nbegin\nend\nENDWORLD\n"},
        {"glare.txt", "flare\nbegin\nend\nENDWORLD\n"},
        {"a.txt", "sphere\nbegin Planet\nend\nENDWORLD\n"},
        {"b.txt", "mesh\nbegin Rock\nend\ndir\nENDWORLD\n"},
    });
    Load();
    ASSERT_EQ(scene_.environments.size(), 1u);
    const Environment& env = *scene_.environments[0];
    ASSERT_EQ(env.objectsBefore.size(), 2u);
    EXPECT_STREQ(env.objectsBefore[0]->name, "Sky");
    EXPECT_EQ(env.objectsBefore[1]->kind(), ObjectKind::kBillboard);
    EXPECT_EQ(env.objectsAfter.size(), 1u);

    ASSERT_EQ(scene_.worlds.size(), 2u);
    const World& first = *scene_.worlds[0];
    const World& world = *scene_.worlds[1];
    EXPECT_EQ(first.objectsBefore, world.objectsBefore) << "one environment, one list, shared";
    EXPECT_EQ(first.objectsAfter, &env.objectsAfter);
    ASSERT_EQ(world.objects.size(), 2u);
    EXPECT_STREQ(world.objects[0]->name, "Rock");
    EXPECT_STREQ(world.objects[1]->name, "Planet");
    EXPECT_NE(world.objects[1], first.objects[0]) << "a file read twice makes new objects";
    EXPECT_EQ(progress_, 6) << "one report per object, none for \"dir\"";
    EXPECT_TRUE(Diagnostics().empty());
}

// Parents resolve only against objects already in the same list. Moon looks before Earth exists
// and Probe looks for Sun in the environment's list, so both stay null and warn in one.txt; Moon2,
// and Moon3 from two.txt in the same world list, find Earth at index 1.
TEST_F(SceneFiles, ParentsAreFoundOnlyEarlierInTheSameList) {
    test::ScopedTestArchive archive({
        {"env.txt", "env space\nfirstpass sky.txt\nend\nENV_END\n"},
        {"worlds.txt", "world world\nenv space\nobjects one.txt\nobjects two.txt\nend\nWORLD_END\n"},
        {"sky.txt", "sphere\nbegin Sun\nend\nENDWORLD\n"},
        {"one.txt",
         "sphere\nbegin Moon\nparent Earth\nend\n"  // Earth comes later: not found
         "sphere\nbegin Earth\nend\n"
         "sphere\nbegin Moon2\nparent Earth\nend\n"
         "sphere\nbegin Probe\nparent Sun\nend\n"  // the environment's list is another list
         "ENDWORLD\n"},
        {"two.txt", "sphere\nbegin Moon3\nparent Earth\nend\nENDWORLD\n"},  // earlier file, same list
    });
    Load();
    const ObjectList& objects = scene_.worlds[0]->objects;
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0]->parent, nullptr);
    EXPECT_EQ(objects[2]->parent, objects[1]);
    EXPECT_EQ(objects[3]->parent, nullptr);
    EXPECT_EQ(objects[4]->parent, objects[1]);
    EXPECT_TRUE(Warned("one.txt", "\"Earth\""));
    EXPECT_TRUE(Warned("one.txt", "\"Sun\""));
}

// With several objects named Twin, every parent lookup in the list gives index 0, even after
// two.txt adds a third Twin; a parent line with text after the name still finds Child.
TEST_F(SceneFiles, TheFirstOfTwoSameNamedObjectsIsTheParentInEveryFileOfTheList) {
    test::ScopedTestArchive archive({
        {"env.txt", "env space\nend\nENV_END\n"},
        {"worlds.txt", "world world\nenv space\nobjects one.txt\nobjects two.txt\nend\nWORLD_END\n"},
        {"one.txt",
         "sphere\nbegin Twin\nend\n"
         "sphere\nbegin Twin\nend\n"
         "flame\nbegin\nparent Twin\nend\n"
         "ENDWORLD\n"},
        {"two.txt",
         "sphere\nbegin Twin\nend\n"
         "sphere\nbegin Child\nparent Twin\nend\n"
         "billboard\nbegin\nparent Child V(0 0 0)\nend\n"
         "ENDWORLD\n"},
    });
    Load();
    const ObjectList& objects = scene_.worlds[0]->objects;
    ASSERT_EQ(objects.size(), 6u);
    EXPECT_EQ(objects[2]->parent, objects[0]);
    EXPECT_EQ(objects[4]->parent, objects[0]) << "the later file's Twin does not replace it";
    EXPECT_EQ(static_cast<const Billboard*>(objects[5])->parent, objects[4]);
    EXPECT_TRUE(Diagnostics().empty());
}

// An absent object file or worlds file reads as empty: the environment still exists, no worlds
// come out, and each absent entry gets a "missing" warning.
TEST_F(SceneFiles, MissingFilesReadAsEmptyWithWarnings) {
    test::ScopedTestArchive archive({
        {"env.txt", "env space\nfirstpass nothere.txt\nend\nENV_END\n"},
        {"readme.txt", "no worlds.txt in this archive\n"},
    });
    Load();
    EXPECT_EQ(scene_.environments.size(), 1u);
    EXPECT_TRUE(scene_.worlds.empty());
    EXPECT_TRUE(Warned("nothere.txt", "missing"));
    EXPECT_TRUE(Warned("worlds.txt", "missing"));
}

// Every object a scene reads is kept by that scene's store and by no other: a second scene read
// from the same files gets objects of its own, outlives the first, and a scene moved into
// another value keeps its lists.
TEST_F(SceneFiles, EachSceneKeepsItsOwnObjects) {
    test::ScopedTestArchive archive({
        {"env.txt", "env space\nfirstpass sky.txt\nend\nENV_END\n"},
        {"worlds.txt", "world world\nenv space\nobjects a.txt\nend\nWORLD_END\n"},
        {"sky.txt", "sphere\nbegin Sky\nend\nENDWORLD\n"},
        {"a.txt", "sphere\nbegin Earth\nend\nsphere\nbegin Moon\nparent Earth\nend\nENDWORLD\n"},
    });
    // Kept on the heap so it can be destroyed midway while the second scene is still checked.
    auto first = std::make_unique<Scene>();
    Load(*first);
    Scene second;
    Load(second);
    ASSERT_EQ(first->objects.size(), 3u);
    // Sky, Earth and Moon: 3 objects in each store.
    ASSERT_EQ(second.objects.size(), 3u) << "the second scene kept only what it read";
    const World& a = *first->worlds[0];
    const World& b = *second.worlds[0];
    ASSERT_EQ(b.objects.size(), 2u);
    EXPECT_NE(b.objects[0], a.objects[0]);
    EXPECT_NE(b.objects[1], a.objects[1]);
    EXPECT_NE((*b.objectsBefore)[0], (*a.objectsBefore)[0]);
    EXPECT_EQ(b.objects[1]->parent, b.objects[0]) << "parents are found in the scene's own lists";

    // The second scene's objects must stay readable once the first is gone.
    first.reset();
    EXPECT_STREQ(b.objects[1]->name, "Moon");
    EXPECT_STREQ((*b.objectsBefore)[0]->name, "Sky");

    // Kept to compare after the move: the objects keep their addresses, and the world's pointer
    // equals the moved environment's list.
    const SceneObject* moon = b.objects[1];
    const Scene moved = std::move(second);
    const World& w = *moved.worlds[0];
    EXPECT_EQ(w.objects[1], moon);
    EXPECT_EQ(w.objectsBefore, &moved.environments[0]->objectsBefore);
    EXPECT_STREQ((*w.objectsBefore)[0]->name, "Sky");
}

}  // namespace
}  // namespace orv
