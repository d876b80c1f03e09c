// Archives written by other programs, read by the reader alone, with no unpacker installed: on
// every system (a Windows build has no unpacker at all) their stored entries read to the bytes
// their headers promise, and their compressed entries are refused by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/services.h"
#include "resources/archive.h"
#include "resources/crc32.h"

namespace orv {
namespace {

// ORVELLO_TESTDATA is a build-time macro giving the test data directory.
const std::string kRarDir = std::string(ORVELLO_TESTDATA) + "/rar/";

class ThirdPartyStoredEntries : public testing::Test {
  protected:
    // Installing an empty Services set leaves the reader on its own; the set it returns is kept so
    // TearDown can put it back.
    void SetUp() override { previous_ = InstallServices({}); }
    void TearDown() override { InstallServices(previous_); }

  private:
    Services previous_;
};

// For entries marked stored, size and crc are the values the archive's headers promise; for the
// others they are unused.
TEST_F(ThirdPartyStoredEntries, ReadExactlyAndCompressedOnesAreRefusedByName) {
    struct Case {
        const char* archive;
        const char* entry;
        bool stored;
        uint32_t size;
        uint32_t crc;
    } cases[] = {
        {"libarchive__test_read_format_rar.rar", "test.txt", true, 20, 0xbec8a242},
        {"libarchive__test_read_format_rar.rar", "testdir\\test.txt", true, 20, 0xbec8a242},
        {"libarchive__test_read_format_rar4_encrypted.rar", "c.txt", true, 18, 0x949a3d35},
        {"libarchive__test_read_format_rar_noeof.rar", "test.txt", true, 20, 0xbec8a242},
        {"libarchive__test_read_format_rar_windows.rar", "testshortcut.lnk", true, 441, 0x5b5cd737},
        {"libarchive__test_read_format_rar_windows.rar", "testdir\\test.txt", true, 16, 0x97d612f1},
        {"rarfile__rar202-comment-nopsw.rar", "FILE1.TXT", true, 7, 0x7a197dba},
        {"rarfile__rar202-comment-nopsw.rar", "FILE2.TXT", true, 7, 0x785fc3e3},
        {"rarfile__rar15-comment.rar", "FILE2.TXT", true, 8, 0x3c4306f7},
        {"libarchive__test_read_format_rar_compress_best.rar", "LibarchiveAddingTest.html", false,
         0, 0},
        {"sharpcompress__Rar2.rar", "jpg\\test.jpg", false, 0, 0},
    };
    for (const Case& c : cases) {
        const ExtractResult r = ExtractEntry(kRarDir + c.archive, c.entry);
        // Joining the archive, entry and the reader's detail makes every failure message show
        // which case broke and why.
        const std::string what = std::string(c.archive) + " " + c.entry + ": " + r.detail;
        if (c.stored) {
            ASSERT_EQ(r.status, ExtractStatus::kOk) << what;
            EXPECT_EQ(r.size, c.size) << what;
            // A CRC-32 over exactly r.size bytes confirms the content as well as the length.
            EXPECT_EQ(Crc32(r.data, r.size), c.crc) << what;
        } else {
            EXPECT_NE(r.status, ExtractStatus::kOk) << what;
            // A refused entry hands back no buffer, and its detail has to name the entry.
            EXPECT_EQ(r.data, nullptr) << what;
            EXPECT_NE(r.detail.find(c.entry), std::string::npos) << what;
        }
        // Both branches free r.data; for refused entries it is null, and std::free on null does
        // nothing.
        std::free(r.data);
    }
}

}  // namespace
}  // namespace orv
