// orvello-sdd run as a scene author runs it: pack, list, cat, check, and its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "resources/crc32.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;
using orv::test::CommandResult;
using orv::test::RunCommand;

const std::string kRarDir = std::string(ORVELLO_TESTDATA) + "/rar/";

// Runs the tool through the shell with `args` appended. With `merge_stderr` left on, refusal
// messages land in `output`. The `cat` calls turn it off so `output` can be compared byte for byte
// with an entry's contents.
CommandResult Sdd(const std::string& args, bool merge_stderr = true) {
    return RunCommand(std::string(ORVELLO_SDD_TOOL) + " " + args, merge_stderr);
}

// Yields an empty string when the file cannot be opened, because the iterator over a failed stream
// is already at its end.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Creates the parent folders first, so a path several levels deep inside a scene can be written in
// one call.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// Formats the CRC-32 as eight zero-padded lowercase hex digits, the form of the crc column that
// `list` prints. The buffer holds those 8 characters and the terminating NUL.
std::string Hex(const std::string& s) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", orv::Crc32(s.data(), s.size()));
    return text;
}
// Single quotes make the shell pass a path with spaces or control bytes (as in the odd-name test)
// as one argument.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

class SddTool : public testing::Test {
protected:
    // Each test gets its own folder named after it. The folder is removed first so that files left
    // by an earlier run cannot change the outcome.
    void SetUp() override {
        root_ = fs::path(testing::TempDir()) /
                ("sdd_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        // Because 7 is odd, `i * 7` modulo 256 runs through all 256 byte values in each block of
        // 256 (for example, i = 37 gives 259, stored as 3). So the 512 bytes hold every value
        // exactly twice.
        for (int i = 0; i < 512; ++i) binary_ += static_cast<char>(i * 7);
    }
    // A small scene tree: text, a binary file with every byte value, an empty file.
    fs::path MakeScene(const std::string& name) {
        const fs::path dir = root_ / name;
        WriteFile(dir / "worlds.txt", "world\nWORLD_END\n");
        WriteFile(dir / "meshes" / "env.dat", binary_);
        WriteFile(dir / "textures" / "empty.tga", "");
        return dir;
    }
    fs::path root_;
    std::string binary_;
};

TEST_F(SddTool, PackListCatRoundTrip) {
    const fs::path archive = root_ / "data.sdd";
    const CommandResult pack = Sdd("pack " + Q(MakeScene("scene")) + " " + Q(archive));
    ASSERT_EQ(pack.status, 0) << pack.output;

    const CommandResult list = Sdd("list " + Q(archive));
    ASSERT_EQ(list.status, 0) << list.output;
    // Entries come out sorted by name, with backslash separators. Every entry is method 0x30 with
    // equal unpacked and packed sizes, which is the stored form that `ListedFiles` checks for.
    EXPECT_EQ(list.output,
              "  unpacked     packed method ver crc       name\n"
              "       512        512 0x30    20 " + Hex(binary_) + "  meshes\\env.dat\n"
              "         0          0 0x30    20 00000000  textures\\empty.tga\n"
              "        16         16 0x30    20 " + Hex("world\nWORLD_END\n") + "  worlds.txt\n");

    // `cat` must find an entry regardless of letter case and with either separator. These names
    // are not quoted: the C++ literal `meshes\\\\env.dat` is `meshes\\env.dat`, and the shell
    // reduces it to one backslash.
    for (const auto& [name, want] : {std::pair<std::string, std::string>{"MESHES/ENV.DAT", binary_},
                                     {"meshes\\\\env.dat", binary_},
                                     {"Worlds.txt", "world\nWORLD_END\n"},
                                     {"textures/empty.tga", ""}}) {
        const CommandResult cat = Sdd("cat " + Q(archive) + " " + name, false);
        EXPECT_EQ(cat.status, 0) << name;
        EXPECT_EQ(cat.output, want) << name;
    }
    // Three entries means the empty file counts as an entry too.
    EXPECT_EQ(Sdd("check " + Q(archive)).output, "3 entries checked, 0 bad, 0 archive problems\n");
}

TEST_F(SddTool, PackIsReproducibleAndTakesRegularFilesOnly) {
    const fs::path first = MakeScene("one");
    // The same content made in another order, with other times, plus things that are not files.
    const fs::path second = root_ / "two";
    WriteFile(second / "textures" / "empty.tga", "");
    WriteFile(second / "meshes" / "env.dat", binary_);
    WriteFile(second / "worlds.txt", "world\nWORLD_END\n");
    fs::create_directories(second / "empty_dir");
    fs::create_symlink(second / "worlds.txt", second / "link.txt");
    // Gives one file a modification time 50 hours old. Identical archives then show that file
    // times do not enter the archive.
    fs::last_write_time(second / "worlds.txt", fs::file_time_type::clock::now() - std::chrono::hours(50));

    ASSERT_EQ(Sdd("pack " + Q(first) + " " + Q(root_ / "a.sdd")).status, 0);
    ASSERT_EQ(Sdd("pack " + Q(second) + " " + Q(root_ / "b.sdd")).status, 0);
    // Equal bytes also mean the symlink and the empty folder were left out, and that the order
    // files were created in does not matter.
    EXPECT_EQ(ReadFile(root_ / "a.sdd"), ReadFile(root_ / "b.sdd"));
    // Packing into the directory being packed leaves the archive itself out.
    ASSERT_EQ(Sdd("pack " + Q(first) + " " + Q(first / "data.sdd")).status, 0);
    EXPECT_EQ(ReadFile(first / "data.sdd"), ReadFile(root_ / "a.sdd"));
}

TEST_F(SddTool, CatSaysWhyAnEntryCannotBeRead) {
    const fs::path archive = root_ / "data.sdd";
    ASSERT_EQ(Sdd("pack " + Q(MakeScene("scene")) + " " + Q(archive)).status, 0);
    std::string bytes = ReadFile(archive);
    std::string flipped = bytes;
    // Flips the lowest bit of a byte near the end. `worlds.txt` is the last entry, so its CRC no
    // longer matches while the archive's layout stays intact.
    flipped[bytes.size() - 5] ^= 0x01;  // inside the data of worlds.txt, the last entry
    WriteFile(root_ / "flipped.sdd", flipped);
    // Dropping the last 4 bytes cuts into the data of the last entry.
    WriteFile(root_ / "cut.sdd", bytes.substr(0, bytes.size() - 4));

    struct Case {
        std::string archive, name, message;
    } cases[] = {
        {Q(archive), "nothing.txt", "nothing.txt: missing"},
        {Q(root_ / "flipped.sdd"), "worlds.txt", "worlds.txt: CRC mismatch"},
        {Q(root_ / "cut.sdd"), "worlds.txt", "worlds.txt: truncated"},
        {Q(kRarDir + "libarchive__test_read_format_rar4_encrypted.rar"), "b.txt", "b.txt: encrypted"},
        {Q(kRarDir + "rarfile__rar15-comment.rar"), "FILE1.TXT",
         "unsupported packing: 'FILE1.TXT' is packed with RAR 1.5 (unpacker version 15), which is not supported"},
        {Q(kRarDir + "rarfile__rar3-solid.rar"), "stest2.txt", "stest2.txt: solid"},
        {Q(root_ / "none.sdd"), "x", "archive unreadable"},
    };
    // Every refusal exits with status 1. Each message is looked for as a substring of the output,
    // which also holds stderr.
    for (const Case& c : cases) {
        const CommandResult r = Sdd("cat " + c.archive + " " + c.name);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// `check` prints one BAD line per failing entry, then the summary. It exits 1 when any entry is
// bad, here 2 of 4.
TEST_F(SddTool, CheckListsEveryBadEntry) {
    const CommandResult r = Sdd("check " + Q(kRarDir + "libarchive__test_read_format_rar4_encrypted.rar"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output,
              "BAD b.txt: encrypted: 'b.txt' is encrypted (needs a password)\n"
              "BAD d.txt: encrypted: 'd.txt' is encrypted (needs a password)\n"
              "4 entries checked, 2 bad, 0 archive problems\n");
    const CommandResult rar2 = Sdd("check " + Q(kRarDir + "sharpcompress__Rar2.rar"));
    EXPECT_EQ(rar2.status, 0) << rar2.output;
    // An archive-level fault is reported as BAD archive and also gives status 1.
    const CommandResult huge = Sdd("check " + Q(kRarDir + "libarchive__test_read_format_rar_endarc_huge.rar"));
    EXPECT_EQ(huge.status, 1) << huge.output;
    EXPECT_NE(huge.output.find("BAD archive: the archive has no main header"), std::string::npos);
}

TEST_F(SddTool, ListMarksSpecialEntriesAndEscapesNames) {
    const CommandResult r = Sdd("list " + Q(kRarDir + "libarchive__test_read_format_rar.rar"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("00000000  testdir (directory)\n"), std::string::npos) << r.output;
    const CommandResult s = Sdd("list " + Q(kRarDir + "rarfile__rar3-solid.rar"));
    EXPECT_NE(s.output.find("stest2.txt (solid)\n"), std::string::npos) << s.output;
    // Names come from untrusted archives: control bytes must not reach the terminal.
    WriteFile(root_ / "odd" / "a\x1b[2Jb\xff.txt", "x");
    ASSERT_EQ(Sdd("pack " + Q(root_ / "odd") + " " + Q(root_ / "odd.sdd")).status, 0);
    const CommandResult odd = Sdd("list " + Q(root_ / "odd.sdd"));
    EXPECT_NE(odd.output.find("  a\\x1b[2Jb\\xff.txt\n"), std::string::npos) << odd.output;
}

// The file entries' names as `list` prints them, in order (directories left out), and whether
// every one of them is stored.
std::vector<std::string> ListedFiles(const std::string& output, bool* all_stored) {
    std::vector<std::string> names;
    std::istringstream lines(output);
    std::string line;
    // Skips the header line before reading entries.
    std::getline(lines, line);  // the header line
    *all_stored = true;
    while (std::getline(lines, line)) {
        // Column layout: 10 characters of unpacked size, 11 of packed size, a space, the
        // 4-character method at index 22, 6 of version, a space, 8 of CRC and two spaces. That
        // puts the name at index 43. Shorter lines carry no name, and directories are skipped.
        if (line.size() <= 43 || line.find(" (directory)") != std::string::npos) continue;
        names.push_back(line.substr(43));
        if (line.substr(22, 4) != "0x30") *all_stored = false;
    }
    return names;
}

TEST_F(SddTool, RepackStoresEveryEntryInItsOrderWithTheSameBytes) {
    for (const char* name : {"sharpcompress__Rar2.rar",  // RAR 2.0 packing, folders
                             "libarchive__test_read_format_rar_compress_normal.rar",  // 2.9 LZSS
                             "libarchive__test_read_format_rar_compress_best.rar"}) {  // 2.9 PPMd
        SCOPED_TRACE(name);
        const std::string input = Q(kRarDir + name);
        const fs::path output = root_ / (std::string(name) + ".stored");
        const CommandResult repack = Sdd("repack " + input + " " + Q(output));
        ASSERT_EQ(repack.status, 0) << repack.output;
        // No `.tmp` file is left beside the output after a successful repack.
        EXPECT_FALSE(fs::exists(output.string() + ".tmp"));

        bool input_stored = false, output_stored = false;
        const std::vector<std::string> names = ListedFiles(Sdd("list " + input).output, &input_stored);
        // The input archive must itself be compressed, or the test would prove nothing.
        EXPECT_FALSE(input_stored) << "a test of repacking needs compressed entries";
        // The output must list the same file names in the same order.
        ASSERT_EQ(ListedFiles(Sdd("list " + Q(output)).output, &output_stored), names);
        EXPECT_TRUE(output_stored);
        for (const std::string& entry : names) {
            const CommandResult in = Sdd("cat " + input + " " + Q(entry), false);
            const CommandResult out = Sdd("cat " + Q(output) + " " + Q(entry), false);
            ASSERT_EQ(in.status, 0) << entry;
            EXPECT_EQ(out.status, 0) << entry;
            // EXPECT_TRUE is used here so that a failure does not print the entries' binary
            // contents.
            EXPECT_TRUE(out.output == in.output) << entry;
        }
        // The repacked archive must also pass `check`.
        EXPECT_EQ(Sdd("check " + Q(output)).status, 0);
    }
}

TEST_F(SddTool, RepackRefusesAnUnreadableEntryAndWritesNothing) {
    struct Case {
        std::string archive, message;
    } cases[] = {
        {Q(kRarDir + "rarfile__rar3-solid.rar"), "stest2.txt: solid"},
        {Q(kRarDir + "libarchive__test_read_format_rar4_encrypted.rar"), "b.txt: encrypted"},
        {Q(kRarDir + "libarchive__test_read_format_rar_invalid1.rar"),
         "the data of entry 'test' runs past the end of the archive"},
        {Q(root_ / "none.sdd"), "none.sdd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const fs::path output = root_ / "out.sdd";
        const CommandResult r = Sdd("repack " + c.archive + " " + Q(output));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // A refused repack leaves neither the output nor its temporary file behind.
        EXPECT_FALSE(fs::exists(output));
        EXPECT_FALSE(fs::exists(output.string() + ".tmp"));
    }
    // An archive already at OUT stays as it was.
    WriteFile(root_ / "kept.sdd", "older archive");
    EXPECT_EQ(Sdd("repack " + Q(kRarDir + "rarfile__rar3-solid.rar") + " " + Q(root_ / "kept.sdd"))
                  .status,
              1);
    EXPECT_EQ(ReadFile(root_ / "kept.sdd"), "older archive");
}

// Missing or extra arguments, an unknown command and `--help` all exit with 2 and print the usage
// line.
TEST_F(SddTool, UsageErrorsExitWith2) {
    for (const char* args : {"", "list", "cat a.sdd", "check", "pack onlydir", "repack a.sdd", "list a b",
                             "extract a.sdd x", "--help"}) {
        const CommandResult r = Sdd(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.output.find("usage: orvello-sdd"), std::string::npos) << args;
    }
    // A folder that does not exist is a run-time error (status 1), not a usage error.
    EXPECT_EQ(Sdd("pack " + Q(root_ / "no_such_dir") + " " + Q(root_ / "x.sdd")).status, 1);
}

}  // namespace
