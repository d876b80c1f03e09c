/*
 * Checks the folder and file-stamp helpers against real files in the test's temporary folder; each
 * test builds its own paths by name and removes them when done.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace orv::platform {
namespace {

// The name is appended straight onto the TempDir path, so each name gives one distinct file or
// folder there.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "platform_files_test_" + name;
}

void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream flushes and closes at the end of the statement, and trunc lets a rerun
    // overwrite leftovers.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(Folders, MadeWithTheirParents) {
    const std::string top = TempPath("folders");
    // Clears anything left by an earlier run so the first IsDirectory check starts from nothing.
    std::filesystem::remove_all(top);
    const std::string deep = top + "/a/b/c";
    EXPECT_FALSE(IsDirectory(deep));
    EXPECT_TRUE(MakeDirectories(deep));
    EXPECT_TRUE(IsDirectory(deep));
    EXPECT_TRUE(MakeDirectories(deep)) << "an existing folder is fine";
    Write(top + "/file", "x");
    EXPECT_FALSE(IsDirectory(top + "/file"));
    EXPECT_FALSE(MakeDirectories(top + "/file")) << "a file is in the way";
    EXPECT_FALSE(MakeDirectories(""));
    std::filesystem::remove_all(top);
}

// A file replaced by another of the same size and modification time (an archive swapped in
// by rename) is told apart by its identity.
TEST(FileStamps, TellAReplacedFileOfTheSameSizeAndTime) {
    const std::string path = TempPath("stamped");
    const std::string other = TempPath("stamped_new");
    Write(path, "one");
    Write(other, "two");
    // Gives the replacement the original's modification time, so after the rename only its
    // identity tells them apart.
    std::filesystem::last_write_time(other, std::filesystem::last_write_time(path));
    FileStamp before, after;
    ASSERT_TRUE(StampFile(path, &before));
    EXPECT_EQ(before.size, 3u);
    std::filesystem::rename(other, path);
    ASSERT_TRUE(StampFile(path, &after));
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.mtime_ns, before.mtime_ns);
    EXPECT_NE(after.inode, before.inode);
    EXPECT_FALSE(StampFile(testing::TempDir(), &after)) << "a folder has no stamp";
    EXPECT_FALSE(StampFile(TempPath("missing"), &after));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace orv::platform
