/*
 * Tests the environment and world list readers on in-memory files. ReadEnv and ReadWorldText each
 * clear diagnostics, open the text under the entry name that warnings carry, and read it into a
 * new list. Worlds are read against an environment list and take pointers to its first-pass and
 * post-pass object lists. Warned looks for a warning by entry, message fragment and, optionally,
 * line.
 */
#include "scene/world.h"

#include <gtest/gtest.h>

#include <string>

#include "core/diagnostics.h"

namespace orv {
namespace {

// Where the object files a list names would go (these lists name none that exist).
ObjectLoad TestLoad() {
    // Static so the store and resources outlive each returned ObjectLoad that refers to them;
    // every call shares the same pair.
    static ObjectStore store;
    static SceneResources resources;
    return {store, resources, 600};
}

EnvironmentList ReadEnv(const std::string& text) {
    ClearDiagnostics();
    MemFile file;
    file.OpenBytes("env.txt", text.data(), text.size());
    EnvironmentList list;
    ReadEnvironments(list, TestLoad(), file);
    return list;
}

WorldList ReadWorldText(const std::string& text, const EnvironmentList& envs) {
    ClearDiagnostics();
    MemFile file;
    file.OpenBytes("worlds.txt", text.data(), text.size());
    WorldList list;
    ReadWorlds(list, envs, TestLoad(), file);
    return list;
}

bool Warned(const std::string& entry, const std::string& fragment, int line = -1) {
    for (const Diagnostic& d : Diagnostics())
        if (d.entry == entry && d.message.find(fragment) != std::string::npos &&
            (line < 0 || d.line == line))
            return true;
    return false;
}

// Lines before the first "env" and between blocks are ignored. ENV_END ends the file only outside
// a block, any line starting with "end" closes a block, and "env never" after the terminator is
// not read.
TEST(Environments, BlocksBetweenFreeTextAndTerminator) {
    const EnvironmentList envs = ReadEnv(
        "firstpass ignored.txt\n"  // before the first block: no effect
        "some text\n"
        "env space\n"
        "ENV_END inside a block does not end the file\n"
        "end\n"
        "between blocks\n"
        "env nebula\n"
        "endless\n"  // any word starting with "end" ends the block
        "ENV_END\n"
        "env never\nend\n");
    ASSERT_EQ(envs.size(), 2u);
    EXPECT_STREQ(envs[0]->name, "space");
    EXPECT_STREQ(envs[1]->name, "nebula");
    EXPECT_TRUE(Diagnostics().empty());
    EXPECT_EQ(FindEnvironment(envs, "nebula"), envs[1].get());
    EXPECT_EQ(FindEnvironment(envs, "Nebula"), nullptr);
}

// A block cut off by the end of data is still added, with a warning about its "end" line; a file
// without ENV_END keeps its blocks and warns about the terminator.
TEST(Environments, DataEndingEarlyKeepsWhatWasReadAndWarns) {
    EnvironmentList envs = ReadEnv("env space\nend\nenv half\n");
    ASSERT_EQ(envs.size(), 2u);
    EXPECT_TRUE(Warned("env.txt", "\"end\" line"));
    envs = ReadEnv("env space\nend\n");
    EXPECT_EQ(envs.size(), 1u);
    EXPECT_TRUE(Warned("env.txt", "ENV_END"));
}

TEST(Environments, LongOrMissingNamesAreBounded) {
    const EnvironmentList envs = ReadEnv("env averyveryverylongenvironmentname\nend\nenv\nend\nENV_END\n");
    ASSERT_EQ(envs.size(), 2u);
    EXPECT_STREQ(envs[0]->name, "averyveryverylongen");
    EXPECT_TRUE(Warned("env.txt", "longer than 19", 1));
    EXPECT_STREQ(envs[1]->name, "");
    EXPECT_TRUE(Warned("env.txt", "no name", 3));
}

// A later scenedir overwrites the earlier one, and "system" sets the flag. Worlds naming one
// environment point at the same two lists, and FindWorld returns the first of the two worlds
// called "world".
TEST(Worlds, FieldsAndSharedEnvironment) {
    const EnvironmentList envs = ReadEnv("env space\nend\nENV_END\n");
    const WorldList worlds = ReadWorldText(
        "world first\n"
        "env space\n"
        "scenedir sol\n"
        "scenedir sol2\n"  // overwrites
        "system\n"
        "end\n"
        "world world\n"
        "env space\n"
        "end\n"
        "world world\n"
        "end\n"
        "WORLD_END\n",
        envs);
    ASSERT_EQ(worlds.size(), 3u);
    EXPECT_STREQ(worlds[0]->name, "first");
    EXPECT_STREQ(worlds[0]->scenedir, "sol2");
    EXPECT_TRUE(worlds[0]->system);
    EXPECT_FALSE(worlds[1]->system);
    EXPECT_EQ(worlds[0]->objectsBefore, &envs[0]->objectsBefore);
    EXPECT_EQ(worlds[1]->objectsBefore, &envs[0]->objectsBefore) << "one environment, shared lists";
    EXPECT_EQ(worlds[1]->objectsAfter, &envs[0]->objectsAfter);
    EXPECT_EQ(FindWorld(worlds, "world"), worlds[1].get()) << "the first of two";
    EXPECT_EQ(FindWorld(worlds, "nope"), nullptr);
}

// A world whose environment is unknown or not named still gets non-null, empty pass lists. The
// warnings fall at the env line, 2, and at the opening line of world b, 4.
TEST(Worlds, UnknownOrMissingEnvironmentGivesEmptyPassListsAndAWarning) {
    const EnvironmentList envs = ReadEnv("env space\nend\nENV_END\n");
    const WorldList worlds =
        ReadWorldText("world a\nenv nowhere\nend\nworld b\nend\nWORLD_END\n", envs);
    ASSERT_EQ(worlds.size(), 2u);
    for (const auto& w : worlds) {
        ASSERT_NE(w->objectsBefore, nullptr);
        ASSERT_NE(w->objectsAfter, nullptr);
        EXPECT_TRUE(w->objectsBefore->empty());
        EXPECT_TRUE(w->objectsAfter->empty());
    }
    EXPECT_TRUE(Warned("worlds.txt", "unknown environment \"nowhere\"", 2));
    EXPECT_TRUE(Warned("worlds.txt", "no \"env\" line", 4));
}

// A "system" line before any block is ignored, and WORLD_END inside the block counts as a body
// line, so the world closes at "end" and the second WORLD_END ends the file.
TEST(Worlds, BodyKeywordsOutsideBlocksAndTerminatorInsideAreIgnored) {
    const EnvironmentList envs;
    const WorldList worlds =
        ReadWorldText("system\nworld w\nWORLD_END\nsystem\nend\nWORLD_END\n", envs);
    ASSERT_EQ(worlds.size(), 1u);
    EXPECT_TRUE(worlds[0]->system) << "WORLD_END inside the block did not end it";
}

}  // namespace
}  // namespace orv
