// The archive reader against third-party archives, damaged and forged copies of our own archives,
// the name rule, the kept index, and MemFile::Open end to end.
#include "resources/archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unarr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "core/diagnostics.h"
#include "core/services.h"
#include "resources/confined_job.h"
#include "resources/crc32.h"
#include "resources/file_stamp.h"
#include "resources/memfile.h"
#include "resources/rar_reader.h"
#include "resources/rar_writer.h"

namespace orv {
namespace {

using Bytes = std::vector<unsigned char>;

// ORVELLO_TESTDATA comes from the build; the third-party archives sit in its rar folder.
const std::string kRarDir = std::string(ORVELLO_TESTDATA) + "/rar/";

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds a stored archive with our writer; a refusal is recorded as a test failure, and whatever
// bytes were produced are still returned.
Bytes Pack(std::vector<StoredFile> files) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(WriteStoredRar(std::move(files), &out, &error)) << error;
    return out;
}

// The name carries the suite and test names, so tests never share a file; within one test the same
// name is the same path, which lets the kept-index tests rewrite an archive in place.
std::string TempPath(const std::string& name) {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + t->test_suite_name() + "_" + t->name() + "_" + name;
}

// trunc drops any earlier file of that name, so a rewrite replaces the content completely.
std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Extracts and frees; the data comes back as a string so that tests can compare it.
struct Extracted {
    ExtractStatus status;
    std::string data;
    std::string detail;
};
// Copies the result into a string before freeing the malloc'd data; any status other than kOk must
// come without data.
Extracted Extract(const std::string& path, const std::string& name) {
    ExtractResult r = ExtractEntry(path, name);
    Extracted e{r.status, std::string(reinterpret_cast<const char*>(r.data), r.size), r.detail};
    if (r.status != ExtractStatus::kOk) {
        EXPECT_EQ(r.data, nullptr) << name;
    }
    std::free(r.data);
    return e;
}

uint32_t Crc(const std::string& s) { return Crc32(s.data(), s.size()); }

// Changes the file header at `offset` and puts a valid header CRC back, as a forger would.
void PatchHeader(Bytes& archive, size_t offset, const std::function<void(unsigned char*)>& edit) {
    unsigned char* h = &archive[offset];
    edit(h);
    // The header size is the little-endian 16-bit value in bytes 5 and 6, so it decides how many
    // bytes the CRC covers.
    const size_t head_size = h[5] | h[6] << 8;
    // The CRC runs from byte 2 to the header's end, and only its low 16 bits are kept, in bytes 0
    // and 1, so the reader finds the edited header consistent.
    const uint32_t crc = Crc32(h + 2, head_size - 2);
    h[0] = static_cast<unsigned char>(crc);
    h[1] = static_cast<unsigned char>(crc >> 8);
}
// Stores v little-endian, lowest byte first.
void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr size_t kFirstHeader = 20;  // marker (7) + main header (13)

// ---- third-party archives -------------------------------------------------------------------

// Their compressed entries are unpacked by the confined runner that the programs install.
class ThirdPartyArchives : public testing::Test {
protected:
    // Each test gets the program's confined runner so compressed entries can be unpacked; TearDown
    // installs empty services so later tests start without one.
    void SetUp() override { ConnectConfinedUnpacker(); }
    void TearDown() override { InstallServices({}); }
};

// For each third-party entry the table fixes the status and, for readable ones, the length and
// CRC-32; refused entries must come back with zero bytes.
TEST_F(ThirdPartyArchives, EntriesReadAsDocumented) {
    struct Case {
        const char* archive;
        const char* entry;
        ExtractStatus status;
        uint32_t size;
        uint32_t crc;
    } cases[] = {
        {"libarchive__test_read_format_rar.rar", "test.txt", ExtractStatus::kOk, 20, 0xbec8a242},
        {"libarchive__test_read_format_rar.rar", "testlink", ExtractStatus::kOk, 8, 0xb6c9447b},
        {"libarchive__test_read_format_rar.rar", "testdir\\test.txt", ExtractStatus::kOk, 20, 0xbec8a242},
        {"libarchive__test_read_format_rar.rar", "testdir", ExtractStatus::kEntryMissing, 0, 0},
        {"libarchive__test_read_format_rar4_encrypted.rar", "a.txt", ExtractStatus::kOk, 18, 0xee5a6e55},
        {"libarchive__test_read_format_rar4_encrypted.rar", "b.txt", ExtractStatus::kEncrypted, 0, 0},
        {"libarchive__test_read_format_rar4_encrypted.rar", "c.txt", ExtractStatus::kOk, 18, 0x949a3d35},
        {"libarchive__test_read_format_rar4_encrypted.rar", "d.txt", ExtractStatus::kEncrypted, 0, 0},
        {"libarchive__test_read_format_rar_compress_best.rar", "LibarchiveAddingTest.html", ExtractStatus::kOk, 20111, 0x5e05a663},
        {"libarchive__test_read_format_rar_compress_best.rar", "testdir/test.txt", ExtractStatus::kOk, 20, 0xbec8a242},
        {"libarchive__test_read_format_rar_compress_normal.rar", "testdir\\LibarchiveAddingTest.html", ExtractStatus::kOk, 20111, 0x5e05a663},
        {"libarchive__test_read_format_rar_compress_normal.rar", "testlink", ExtractStatus::kOk, 25, 0x11fcd3f1},
        {"libarchive__test_read_format_rar_endarc_huge.rar", "anything", ExtractStatus::kEntryMissing, 0, 0},
        {"libarchive__test_read_format_rar_invalid1.rar", "test", ExtractStatus::kTruncated, 0, 0},
        {"libarchive__test_read_format_rar_noeof.rar", "test.txt", ExtractStatus::kOk, 20, 0xbec8a242},
        {"libarchive__test_read_format_rar_windows.rar", "testshortcut.lnk", ExtractStatus::kOk, 441, 0x5b5cd737},
        {"libarchive__test_read_format_rar_windows.rar", "testdir\\test.txt", ExtractStatus::kOk, 16, 0x97d612f1},
        {"rarfile__rar15-comment.rar", "FILE1.TXT", ExtractStatus::kUnsupportedPacking, 0, 0},
        {"rarfile__rar15-comment.rar", "FILE2.TXT", ExtractStatus::kOk, 8, 0x3c4306f7},
        {"rarfile__rar202-comment-nopsw.rar", "FILE1.TXT", ExtractStatus::kOk, 7, 0x7a197dba},
        {"rarfile__rar202-comment-nopsw.rar", "FILE2.TXT", ExtractStatus::kOk, 7, 0x785fc3e3},
        {"rarfile__rar3-solid.rar", "stest1.txt", ExtractStatus::kOk, 2048, 0xc5b7e6a2},
        {"rarfile__rar3-solid.rar", "stest2.txt", ExtractStatus::kSolid, 0, 0},
        {"sharpcompress__Rar15.rar", "JPG\\TEST.JPG", ExtractStatus::kUnsupportedPacking, 0, 0},
        {"sharpcompress__Rar15.rar", "EXE", ExtractStatus::kEntryMissing, 0, 0},
        {"sharpcompress__Rar2.rar", "exe\\test.exe", ExtractStatus::kOk, 45056, 0xcfb109c8},
        {"sharpcompress__Rar2.rar", "jpg\\test.jpg", ExtractStatus::kOk, 40372, 0x088814e3},
        {"sharpcompress__Rar2.rar", "????.txt", ExtractStatus::kOk, 15498, 0x9bd160fa},
        {"no_such_archive.rar", "x", ExtractStatus::kArchiveUnreadable, 0, 0},
    };
    // Every case checks status and length; for kOk the CRC-32 of the bytes must match too.
    for (const Case& c : cases) {
        const Extracted e = Extract(kRarDir + c.archive, c.entry);
        EXPECT_EQ(e.status, c.status) << c.archive << " " << c.entry << ": " << e.detail;
        EXPECT_EQ(e.data.size(), c.size) << c.archive << " " << c.entry;
        if (c.status == ExtractStatus::kOk) {
            EXPECT_EQ(Crc(e.data), c.crc) << c.archive << " " << c.entry;
        }
    }
}

TEST_F(ThirdPartyArchives, Rar15PackingIsReportedByName) {
    const Extracted e = Extract(kRarDir + "rarfile__rar15-comment.rar", "FILE1.TXT");
    EXPECT_NE(e.detail.find("RAR 1.5 (unpacker version 15), which is not supported"),
              std::string::npos)
        << e.detail;
}

// Entry counts include every header, directories too; only the damaged archives record problems.
TEST_F(ThirdPartyArchives, ListingsShowEveryHeaderAndTheDamage) {
    struct Case {
        const char* archive;
        size_t entries;
        bool problems;
    } cases[] = {
        {"libarchive__test_read_format_rar.rar", 5, false},
        {"libarchive__test_read_format_rar4_encrypted.rar", 4, false},
        {"libarchive__test_read_format_rar_compress_best.rar", 6, false},
        {"libarchive__test_read_format_rar_endarc_huge.rar", 0, true},
        {"libarchive__test_read_format_rar_invalid1.rar", 1, true},
        {"libarchive__test_read_format_rar_noeof.rar", 1, false},
        {"rarfile__rar15-comment.rar", 2, false},
        {"rarfile__rar202-comment-nopsw.rar", 2, false},  // comments outside the header CRC
        {"sharpcompress__Rar15.rar", 5, false},
        {"sharpcompress__Rar2.rar", 5, false},
    };
    // Every header the listing returns must have header_ok, even in the two damaged archives;
    // damage shows only in problems.
    for (const Case& c : cases) {
        const ArchiveListing l = ListArchive(kRarDir + c.archive);
        EXPECT_EQ(l.status, ExtractStatus::kOk) << c.archive;
        EXPECT_EQ(l.entries.size(), c.entries) << c.archive;
        EXPECT_EQ(!l.problems.empty(), c.problems) << c.archive;
        for (const ArchiveEntryInfo& e : l.entries) {
            EXPECT_TRUE(e.header_ok) << c.archive << " " << e.name;
        }
    }
    // Entry 3 of the Rar2 archive is checked field by field, and entry 0 must be a directory.
    const ArchiveListing rar2 = ListArchive(kRarDir + "sharpcompress__Rar2.rar");
    ASSERT_EQ(rar2.entries.size(), 5u);
    EXPECT_EQ(rar2.entries[3].name, "jpg\\test.jpg");
    EXPECT_EQ(rar2.entries[3].unpacker_version, 20);
    EXPECT_EQ(rar2.entries[3].method, 0x35);
    EXPECT_EQ(rar2.entries[3].packed_size, 38952u);
    EXPECT_TRUE(rar2.entries[0].directory());
}

// Plain text and the temporary folder itself are both unreadable as archives, not archives with a
// missing entry.
TEST_F(ThirdPartyArchives, NotAnArchiveIsUnreadable) {
    const std::string path = WriteTemp("plain.txt", ToBytes("just some text, not a RAR file"));
    EXPECT_EQ(Extract(path, "x").status, ExtractStatus::kArchiveUnreadable);
    EXPECT_EQ(Extract(testing::TempDir(), "x").status, ExtractStatus::kArchiveUnreadable);
}

// ---- names ----------------------------------------------------------------------------------

TEST(EntryNames, FoldCaseAndSeparatorsOnly) {
    const std::string path =
        WriteTemp("names.rar", Pack({{"meshes\\env.dat", ToBytes("env")}, {"a.txt", ToBytes("a")}}));
    struct Case {
        const char* request;
        bool found;
    } cases[] = {
        {"meshes\\env.dat", true},   {"MESHES/ENV.DAT", true}, {"Meshes/Env.Dat", true},
        {"meshes/env.dat", true},    {"A.TXT", true},          {"meshes/env.da", false},
        {"meshes/env.dat ", false},  {"env.dat", false},       {"meshes//env.dat", false},
        {"/meshes/env.dat", false},  {"", false},
    };
    // Each request either finds the entry or reports kEntryMissing; a trailing space, doubled or
    // leading separators, a bare file name and a shortened name are not tolerated.
    for (const Case& c : cases) {
        const Extracted e = Extract(path, c.request);
        EXPECT_EQ(e.status == ExtractStatus::kOk, c.found) << "'" << c.request << "'";
        EXPECT_EQ(e.status == ExtractStatus::kEntryMissing, !c.found) << "'" << c.request << "'";
    }
}

TEST(EntryNames, FirstOfTwoMatchingEntriesWins) {
    // Our writer refuses such twins, so join two archives' entry lists by hand.
    Bytes archive = Pack({{"MESHES\\ENV.DAT", ToBytes("first")}});
    // The two names differ only in case and separator, so the name rule sees them as one.
    const Bytes second = Pack({{"meshes/env.dat", ToBytes("second!")}});
    // Skips the second archive's marker and main header, its first kFirstHeader bytes, and appends
    // only its file header and data.
    archive.insert(archive.end(), second.begin() + kFirstHeader, second.end());
    const std::string path = WriteTemp("twins.rar", archive);
    ASSERT_EQ(ListArchive(path).entries.size(), 2u);
    // Both spellings resolve to the first entry in file order, whose data is "first".
    EXPECT_EQ(Extract(path, "meshes/env.dat").data, "first");
    EXPECT_EQ(Extract(path, "MESHES\\ENV.DAT").data, "first");
}

// ---- damaged and forged archives --------------------------------------------------------------

Bytes ThreeEntries() {
    // The three entries differ in length and content, so damage to one is easy to tell from the
    // others.
    return Pack({{"a.txt", ToBytes("alpha alpha")},
                 {"b.txt", ToBytes("bravo bravo bravo")},
                 {"c.txt", ToBytes("charlie")}});
}
// Opens the bytes in memory and returns where the named entry's header starts, or 0 when no entry
// has that name.
size_t HeaderOffsetOf(const Bytes& archive, const std::string& name) {
    const auto r = RarArchive::OpenBytes(archive.data(), archive.size());
    const long i = r->Find(name);
    return i < 0 ? 0 : static_cast<size_t>(r->entries()[static_cast<size_t>(i)].header_offset);
}

TEST(DamagedArchives, FlippedDataByteIsACrcMismatch) {
    Bytes archive = ThreeEntries();
    const size_t b = HeaderOffsetOf(archive, "b.txt");
    // b.txt's header is 32 fixed bytes plus its 5-byte name, so +3 lands on the fourth byte of its
    // data, and its stored CRC no longer matches.
    archive[b + 32 + 5 + 3] ^= 0x01;  // a byte of b.txt's data
    const std::string path = WriteTemp("flip.rar", archive);
    EXPECT_EQ(Extract(path, "b.txt").status, ExtractStatus::kCrcMismatch);
    // The neighbours still read whole: damage in one entry's data costs only that entry.
    EXPECT_EQ(Extract(path, "a.txt").data, "alpha alpha");
    EXPECT_EQ(Extract(path, "c.txt").data, "charlie");
}

TEST(DamagedArchives, CutOffFileTruncatesTheLastEntryOnly) {
    Bytes archive = ThreeEntries();
    // Dropping 3 bytes cuts into the data of c.txt, the last entry, and leaves the earlier entries
    // complete.
    archive.resize(archive.size() - 3);
    const std::string path = WriteTemp("cut.rar", archive);
    EXPECT_EQ(Extract(path, "c.txt").status, ExtractStatus::kTruncated);
    EXPECT_EQ(Extract(path, "b.txt").data, "bravo bravo bravo");
    const ArchiveListing l = ListArchive(path);
    ASSERT_EQ(l.entries.size(), 3u);
    // The listing keeps all three entries but marks the third as truncated and records a problem.
    EXPECT_TRUE(l.entries[2].truncated);
    EXPECT_FALSE(l.problems.empty());
}

TEST(DamagedArchives, CutInsideAHeaderKeepsTheEntriesBefore) {
    Bytes archive = ThreeEntries();
    // Ten bytes into c.txt's header is short of its fixed fields, so c.txt leaves the listing and
    // is missing rather than truncated.
    archive.resize(HeaderOffsetOf(archive, "c.txt") + 10);
    const std::string path = WriteTemp("cut_header.rar", archive);
    EXPECT_EQ(ListArchive(path).entries.size(), 2u);
    EXPECT_EQ(Extract(path, "c.txt").status, ExtractStatus::kEntryMissing);
    EXPECT_EQ(Extract(path, "a.txt").status, ExtractStatus::kOk);
}

TEST(DamagedArchives, FlippedHeaderByteMakesTheEntryCorrupt) {
    Bytes archive = ThreeEntries();
    // The byte is flipped without PatchHeader, so the header CRC fails and b.txt is kCorrupt,
    // while c.txt after it still reads.
    archive[HeaderOffsetOf(archive, "b.txt") + 20] ^= 0x40;  // the DOS time: harmless but covered
    const std::string path = WriteTemp("flip_header.rar", archive);
    EXPECT_EQ(Extract(path, "b.txt").status, ExtractStatus::kCorrupt);
    EXPECT_EQ(Extract(path, "c.txt").status, ExtractStatus::kOk);
}

TEST(ForgedHeaders, SizesAndFlagsAreCheckedBeforeUse) {
    struct Case {
        const char* what;
        std::function<void(unsigned char*)> edit;
        ExtractStatus want;
    } cases[] = {
        {"unpacked size 4 GiB - 1, compressed",
         [](unsigned char* h) { Put32(h + 11, 0xFFFFFFFF); h[25] = 0x33; }, ExtractStatus::kTooLarge},
        {"high unpacked size (flag 0x100)",
         [](unsigned char* h) {
             // Grow nothing: reuse the first 8 name bytes as HIGH_PACK_SIZE / HIGH_UNP_SIZE.
             h[4] |= 0x01;
             // The name shrinks from 24 to 16 bytes, so the 8 freed bytes at offset 32 hold the
             // high halves of the sizes and the header size stays as it was.
             h[26] = 16;
             Put32(h + 32, 0);
             // A high unpacked half of 1 puts the unpacked size at 4 GiB or more, which must be
             // refused as too large.
             Put32(h + 36, 1);
         },
         ExtractStatus::kTooLarge},
        {"packed size past the end of the file", [](unsigned char* h) { Put32(h + 7, 0x7FFFFFF0); Put32(h + 11, 0x7FFFFFF0); },
         ExtractStatus::kTruncated},
        {"stored with differing sizes", [](unsigned char* h) { Put32(h + 11, 3); }, ExtractStatus::kCorrupt},
        {"encrypted flag", [](unsigned char* h) { h[3] |= 0x04; }, ExtractStatus::kEncrypted},
        {"split into the next volume", [](unsigned char* h) { h[3] |= 0x02; }, ExtractStatus::kTruncated},
        {"solid, compressed", [](unsigned char* h) { h[3] |= 0x10; h[25] = 0x33; }, ExtractStatus::kSolid},
        {"unknown method", [](unsigned char* h) { h[25] = 0x39; }, ExtractStatus::kUnsupportedPacking},
        {"unpacker version 15, compressed", [](unsigned char* h) { h[24] = 15; h[25] = 0x31; },
         ExtractStatus::kUnsupportedPacking},
        {"unpacker version 90, compressed", [](unsigned char* h) { h[24] = 90; h[25] = 0x31; },
         ExtractStatus::kUnsupportedPacking},
        {"wrong CRC in the header", [](unsigned char* h) { Put32(h + 16, 0x12345678); }, ExtractStatus::kCrcMismatch},
    };
    // Each case starts from a fresh one-entry archive, edits the header and restores its CRC, so
    // only the check on the edited field can refuse the entry.
    for (const Case& c : cases) {
        // The 24-byte name leaves room for the high-size case, and the 16 data bytes give the
        // stored sizes that the other cases contradict.
        Bytes archive = Pack({{"longer_name_for_room.bin", ToBytes("0123456789abcdef")}});
        PatchHeader(archive, kFirstHeader, c.edit);
        const auto r = RarArchive::OpenBytes(archive.data(), archive.size());
        ASSERT_EQ(r->entries().size(), 1u) << c.what;
        // Extracts by index from the in-memory archive; every case must refuse with its expected
        // status and without data.
        ExtractResult e = r->Extract(0);
        EXPECT_EQ(e.status, c.want) << c.what << ": " << e.detail;
        EXPECT_EQ(e.data, nullptr) << c.what;
        std::free(e.data);
    }
}

TEST(ForgedHeaders, ImpossibleBlockSizesEndTheWalk) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        size_t entries;
    } cases[] = {
        {"header size below 7", [](Bytes& a) { a[kFirstHeader + 5] = 3; a[kFirstHeader + 6] = 0; }, 0},
        {"header size past the end", [](Bytes& a) { a[kFirstHeader + 5] = 0xFF; a[kFirstHeader + 6] = 0xFF; }, 0},
        {"file header shorter than its fields", [](Bytes& a) { a[kFirstHeader + 5] = 20; a[kFirstHeader + 6] = 0; }, 0},
        {"name longer than the header",
         [](Bytes& a) { PatchHeader(a, kFirstHeader, [](unsigned char* h) { h[26] = 0xFF; h[27] = 0x7F; }); }, 3},
    };
    // The first three edits change the header size without repairing the CRC: the walk must stop
    // at that header, list nothing and record a problem, while the listing status stays kOk. The
    // name-length edit keeps the header size, so the walk lists all three entries and only the
    // first is refused.
    for (const Case& c : cases) {
        Bytes archive = ThreeEntries();
        c.edit(archive);
        const auto r = RarArchive::OpenBytes(archive.data(), archive.size());
        EXPECT_EQ(r->listing().status, ExtractStatus::kOk) << c.what;
        EXPECT_EQ(r->entries().size(), c.entries) << c.what;
        if (c.entries == 0) {
            EXPECT_FALSE(r->listing().problems.empty()) << c.what;
        }
        if (c.entries > 0) {
            ExtractResult e = r->Extract(0);  // the damaged one; the others read on
            EXPECT_EQ(e.status, ExtractStatus::kCorrupt) << c.what;
            std::free(e.data);
            e = r->Extract(1);
            EXPECT_EQ(e.status, ExtractStatus::kOk) << c.what;
            std::free(e.data);
        }
    }
}

TEST(ForgedHeaders, EncryptedHeadersRefuseTheArchive) {
    Bytes archive = ThreeEntries();
    // Offset 7 is the main header, right after the 7-byte marker; setting 0x80 in its flags must
    // make the whole archive refuse as encrypted.
    PatchHeader(archive, 7, [](unsigned char* h) { h[3] |= 0x80; });
    const std::string path = WriteTemp("locked.rar", archive);
    EXPECT_EQ(Extract(path, "a.txt").status, ExtractStatus::kEncrypted);
}

// ---- our writer -------------------------------------------------------------------------------

TEST(Writer, LayoutIsTheRar2StoredOne) {
    // The name is given with / and must be stored with \.
    const Bytes a = Pack({{"dir/x.txt", ToBytes("hi")}});
    const Bytes prefix = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00,                          // marker
                          0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00, 0, 0, 0, 0, 0, 0};      // main
    // 20 bytes of marker and main header, 32 fixed header bytes, the 9-byte name and 2 data bytes.
    ASSERT_GE(a.size(), prefix.size() + 32 + 9 + 2);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 20), prefix);
    const unsigned char* h = &a[kFirstHeader];
    EXPECT_EQ(h[2], 0x74);
    EXPECT_EQ(h[3] | h[4] << 8, 0x8000);
    // The header size counts the 32 fixed bytes and the 9-byte name, but not the data.
    EXPECT_EQ(h[5] | h[6] << 8, 32 + 9);
    EXPECT_EQ(h[24], 20);
    EXPECT_EQ(h[25], 0x30);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 32), 9), "dir\\x.txt");
    // Stored data follows the name directly, so the archive ends with "hi".
    EXPECT_EQ(std::string(a.end() - 2, a.end()), "hi");
}

TEST(Writer, OutputDependsOnlyOnNamesAndBytes) {
    const Bytes one = Pack({{"b/z.txt", ToBytes("z")}, {"a.txt", ToBytes("a")}, {"b\\y.txt", {}}});
    const Bytes two = Pack({{"b\\y.txt", {}}, {"a.txt", ToBytes("a")}, {"b/z.txt", ToBytes("z")}});
    // The same files in another order give identical bytes: the writer sorts entries and
    // normalises separators.
    EXPECT_EQ(one, two);
    const auto r = RarArchive::OpenBytes(one.data(), one.size());
    // The order is by name after the separator change: a.txt, b\y.txt, b\z.txt.
    ASSERT_EQ(r->entries().size(), 3u);
    EXPECT_EQ(r->entries()[0].name, "a.txt");
    EXPECT_EQ(r->entries()[1].name, "b\\y.txt");
    EXPECT_EQ(r->entries()[2].name, "b\\z.txt");
}

TEST(Writer, RefusesNamesTheReaderCannotServe) {
    // Each set holds one problem: an empty name, a 100-byte name, two names equal apart from case,
    // or two equal apart from separator and case.
    for (std::vector<StoredFile> files : std::vector<std::vector<StoredFile>>{
             {{"", {}}},
             {{std::string(100, 'n'), {}}},
             {{"Same.txt", {}}, {"dir/x", {}}, {"same.TXT", {}}},
             {{"a/b", {}}, {"A\\B", {}}},
         }) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(WriteStoredRar(files, &out, &error)) << files[0].name;
        EXPECT_FALSE(error.empty());
    }
    Bytes out;
    std::string error;
    // 99 bytes is the longest name accepted.
    EXPECT_TRUE(WriteStoredRar({{std::string(99, 'n'), {}}}, &out, &error)) << error;
}

TEST(Writer, ArchivesReadBackThroughLibunarrToo) {
    Bytes binary(70000);
    // i*131 plus i>>7 gives 70000 bytes with no short repeat, so a misplaced block would show.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
    const std::vector<StoredFile> files = {
        {"textures/noise.bin", binary}, {"env.txt", ToBytes("ENV_END\n")}, {"empty.dat", {}}};
    const Bytes archive = Pack(files);

    // libunarr reads the same bytes on its own; each entry is uncompressed into a buffer of its
    // reported size.
    ar_stream* stream = ar_open_memory(archive.data(), archive.size());
    ASSERT_NE(stream, nullptr);
    ar_archive* ar = ar_open_rar_archive(stream);
    ASSERT_NE(ar, nullptr);
    std::vector<std::pair<std::string, Bytes>> got;
    while (ar_parse_entry(ar)) {
        Bytes data(ar_entry_get_size(ar));
        EXPECT_TRUE(ar_entry_uncompress(ar, data.data(), data.size())) << ar_entry_get_name(ar);
        got.emplace_back(ar_entry_get_name(ar), data);
    }
    // The walk must end at the end of the archive, not on an error.
    EXPECT_TRUE(ar_at_eof(ar));
    ar_close_archive(ar);
    ar_close(stream);
    // libunarr reports the entries in the writer's sorted order, with forward slashes in the
    // names.
    const std::vector<std::pair<std::string, Bytes>> want = {
        {"empty.dat", {}}, {"env.txt", ToBytes("ENV_END\n")}, {"textures/noise.bin", binary}};
    EXPECT_EQ(got, want);

    const std::string path = WriteTemp("ours.rar", archive);
    // Our reader must give back the same bytes under the names as first given.
    for (const StoredFile& f : files) {
        const Extracted e = Extract(path, f.name);
        EXPECT_EQ(e.status, ExtractStatus::kOk) << f.name;
        EXPECT_EQ(e.data, std::string(f.data.begin(), f.data.end())) << f.name;
    }
}

// ---- compressed entries, unpacked in a confined process ---------------------------------------

const std::string kRar2 = kRarDir + "sharpcompress__Rar2.rar";  // three compressed entries

// Work of the tests' own kinds, which the test program's helper finds as well (registered before
// main). Each stands in for the unpacker of one entry; some go on to do its real work.
int RealUnpacking(const ConfinedJob& job, const ConfinedWrite& write) {
    // Looks up the work registered for the real unpacking kind and runs it on the same job, so a
    // test work can go on to finish as the real one would.
    return FindConfinedWork(static_cast<uint32_t>(ConfinedWorkKind::kUnpackRarEntry))(job, write);
}
// Test kinds start at kFirstTestWorkKind so they stay apart from the program's own kinds.
enum TestKind : uint32_t {
    kAborts = kFirstTestWorkKind,
    kTakesTooMuchMemory,
    kHangs,
    kWritesAByteMore,
    kOpensTheFileNamedByItsInput,
};
// Built during static initialisation, so the kinds exist before main, in the helper started from
// this program as well; the && chain stops at the first refused registration, and each test's
// SetUp asserts the result.
const bool kTestKindsAdded =
    AddConfinedWork(kAborts, [](const ConfinedJob&, const ConfinedWrite&) -> int { std::abort(); }) &&
    // Believes a size from the data and never checks its allocation; with the memory it would go
    // on and unpack the entry. (mmap, not malloc: a sanitizer's allocator ends the process itself
    // when it gets no memory.)
    AddConfinedWork(kTakesTooMuchMemory,
                    [](const ConfinedJob& job, const ConfinedWrite& write) {
                        // Asks for 64 MiB beyond the job's limit and touches one byte per
                        // 4096-byte page, so the memory is really used and the limit has to end
                        // the process.
                        const size_t want = job.memory_bytes + (64u << 20);
                        char* volatile block = static_cast<char*>(mmap(
                            nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
                        for (size_t i = 0; i < want; i += 4096) block[i] = 1;
                        return RealUnpacking(job, write);
                    }) &&
    AddConfinedWork(kHangs,
                    [](const ConfinedJob&, const ConfinedWrite&) {
                        // The volatile counter keeps the loop from being removed; only the time
                        // limit ends it.
                        for (volatile unsigned long i = 0;; i = i + 1) {
                        }
                        return 0;
                    }) &&
    AddConfinedWork(kWritesAByteMore,
                    [](const ConfinedJob& job, const ConfinedWrite& write) {
                        // Does the real unpacking, then writes one byte more, which the runner
                        // must see as more output than the header declares.
                        const int status = RealUnpacking(job, write);
                        write("+", 1);
                        return status;
                    }) &&
    AddConfinedWork(kOpensTheFileNamedByItsInput, [](const ConfinedJob& job, const ConfinedWrite& write) {
        // The input is taken as a file path; errno is read right after open, before write can
        // change it.
        const std::string path(job.input.begin(), job.input.end());
        const int fd = open(path.c_str(), O_RDONLY);
        const int error = errno;
        if (fd >= 0) write("opened", 6);
        // Status 0 only when open was refused with EPERM, the refusal the confinement gives; any
        // other outcome, success included, gives 1.
        return error == EPERM ? 0 : 1;
    });

// With the programs' runner; Sabotage gives one entry's job work of another kind, still run
// confined by the program's helper.
class ConfinedUnpacking : public testing::Test {
protected:
    // The test kinds must be registered, the real runner installed and old warnings cleared before
    // each test.
    void SetUp() override {
        ASSERT_TRUE(kTestKindsAdded);
        ConnectConfinedUnpacker();
        ClearDiagnostics();
    }
    void TearDown() override {
        InstallServices({});
        // Puts back the default archive path that MemFileOpen's tests expect.
        SetArchivePath("data.sdd");
    }
    // What Sabotage changes, read by the runner it installs in front of the real one.
    struct Plan {
        // The entry whose job is changed; jobs of other entries pass through untouched.
        std::string entry;
        uint32_t kind = 0;
        uint32_t time_ms = 0;
        // runConfined is a plain function pointer, so the wrapper cannot capture the plan and
        // reads it through the static Sabotaged instead.
        ConfinedResult (*real)(const ConfinedJob& job) = nullptr;
    };
    static Plan& Sabotaged() {
        static Plan plan;
        return plan;
    }
    static void Sabotage(const std::string& entry, uint32_t kind, uint32_t time_ms) {
        // Reconnecting first makes real the program's runner; called again in a loop without it,
        // real would be the previous wrapper, which would then call itself through the plan.
        ConnectConfinedUnpacker();
        Sabotaged() = {entry, kind, time_ms, EngineServices().runConfined};
        Services services = EngineServices();
        services.runConfined = [](const ConfinedJob& job) {
            const Plan& plan = Sabotaged();
            // Only the named entry's job is changed; its input, name and memory limit stay as the
            // reader made them.
            if (job.name != plan.entry) return plan.real(job);
            ConfinedJob changed = job;
            changed.kind = plan.kind;
            // A time of 0 keeps the reader's own limit.
            if (plan.time_ms) changed.time_ms = plan.time_ms;
            return plan.real(changed);
        };
        InstallServices(services);
    }
};

// An unpacker that crashes, runs out of memory, hangs or writes too much costs its own entry,
// with a warning naming it; the other entries, unpacked by the real work, load exactly.
TEST_F(ConfinedUnpacking, AFailingUnpackerRefusesOnlyItsEntry) {
    struct Case {
        const char* what;
        uint32_t kind;
        uint32_t time_ms;  // 0: the reader's own
        const char* warning;
    } cases[] = {
        {"abort", kAborts, 0, "killed by signal"},
        {"memory past the limit", kTakesTooMuchMemory, 0, "killed by signal"},
        {"hang", kHangs, 300, "did not finish within 300 ms"},
        {"more bytes than the header says", kWritesAByteMore, 0,
         "wrote more than the 40372 bytes expected"},
    };
    // kRar2's entries are compressed, so each goes through the runner.
    SetArchivePath(kRar2);
    for (const Case& c : cases) {
        ClearDiagnostics();
        // Only jpg\test.jpg is sabotaged; the other entries keep the real work.
        Sabotage("jpg\\test.jpg", c.kind, c.time_ms);
        MemFile f;
        EXPECT_FALSE(f.Open("jpg\\test.jpg")) << c.what;
        // Exactly one warning, naming the refused entry and saying why its unpacker failed.
        ASSERT_EQ(Diagnostics().size(), 1u) << c.what;
        EXPECT_EQ(Diagnostics()[0].entry, "jpg\\test.jpg");
        EXPECT_NE(Diagnostics()[0].message.find("the unpacker of 'jpg\\test.jpg' "),
                  std::string::npos) << Diagnostics()[0].message;
        EXPECT_NE(Diagnostics()[0].message.find(c.warning), std::string::npos)
            << c.what << ": " << Diagnostics()[0].message;
        // The other two entries still load through the real work with their known CRCs and add no
        // warnings.
        ASSERT_TRUE(f.Open("exe\\test.exe")) << c.what;
        EXPECT_EQ(Crc32(f.data(), f.size()), 0xcfb109c8u);
        ASSERT_TRUE(f.Open("????.txt")) << c.what;
        EXPECT_EQ(Crc32(f.data(), f.size()), 0x9bd160fau);
        EXPECT_EQ(Diagnostics().size(), 1u) << c.what;
    }
}

TEST_F(ConfinedUnpacking, DamagedPackedDataFailsInTheUnpacker) {
    std::ifstream in(kRarDir + "libarchive__test_read_format_rar_compress_normal.rar", std::ios::binary);
    Bytes archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(archive.size(), 4000u);
    // The size check guarantees byte 3000 exists; it lies in the first entry's packed data, so
    // only that entry's unpacker sees damaged input.
    archive[3000] ^= 0x10;  // inside the first entry's packed data
    const std::string path = WriteTemp("flip_packed.rar", archive);
    const ExtractStatus s = Extract(path, "LibarchiveAddingTest.html").status;
    // Either a CRC mismatch or a corrupt stream is accepted, depending on where the damage
    // surfaces.
    EXPECT_TRUE(s == ExtractStatus::kCrcMismatch || s == ExtractStatus::kCorrupt) << DescribeStatus(s);
    EXPECT_EQ(Extract(path, "testlink").status, ExtractStatus::kOk);
}

// Tests and tools that install no runner still read stored entries; compressed ones are refused.
TEST_F(ConfinedUnpacking, WithoutARunnerCompressedEntriesAreRefused) {
    // Empty services mean no runner: MemFile warns that there is no confined unpacker, Extract
    // reports kUnpackerFailed for a compressed entry, and a stored entry is still read directly.
    InstallServices({});
    SetArchivePath(kRar2);
    MemFile f;
    EXPECT_FALSE(f.Open("jpg\\test.jpg"));
    ASSERT_EQ(Diagnostics().size(), 1u);
    EXPECT_NE(Diagnostics()[0].message.find("no confined unpacker"), std::string::npos)
        << Diagnostics()[0].message;
    EXPECT_EQ(Extract(kRar2, "????.txt").status, ExtractStatus::kUnpackerFailed);
    EXPECT_EQ(Extract(kRarDir + "libarchive__test_read_format_rar.rar", "test.txt").data,
              "test text document\r\n");
}

// The runner the programs install confines the work: opening a file fails.
TEST_F(ConfinedUnpacking, TheInstalledRunnerOpensNoFile) {
    // The runner is called directly with a job whose input names a file that exists, kRar2; 64 MiB
    // and 2 s are ample for one open.
    unsigned char out[16];
    ConfinedJob job;
    job.name = "probe";
    job.kind = kOpensTheFileNamedByItsInput;
    job.input.assign(kRar2.begin(), kRar2.end());
    job.memory_bytes = 64u << 20;
    job.time_ms = 2000;
    job.output = out;
    job.capacity = sizeof out;
    const ConfinedResult r = EngineServices().runConfined(job);
    // finished means the work ended on its own; status 0 means open failed with EPERM, and
    // produced 0 means "opened" was never written.
    ASSERT_TRUE(r.finished) << r.failure;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.produced, 0u);
}

// ---- the kept index ---------------------------------------------------------------------------

TEST(KeptIndex, NoticesARewrittenArchiveEvenOfTheSameSize) {
    // The rewrite keeps the size and may keep the second, yet the kept index must not serve the
    // old content.
    const std::string path = WriteTemp("changing.rar", Pack({{"a.txt", ToBytes("one")}}));
    EXPECT_EQ(Extract(path, "a.txt").data, "one");
    WriteTemp("changing.rar", Pack({{"a.txt", ToBytes("two")}}));  // same size, same second
    EXPECT_EQ(Extract(path, "a.txt").data, "two");
    // A different entry set: a.txt is now missing, and B.TXT is found by the name rule.
    WriteTemp("changing.rar", Pack({{"b.txt", ToBytes("three")}, {"c.txt", ToBytes("3")}}));
    EXPECT_EQ(Extract(path, "a.txt").status, ExtractStatus::kEntryMissing);
    EXPECT_EQ(Extract(path, "B.TXT").data, "three");
}

TEST(KeptIndex, PortableStampSeesSizeAndTimeOfRegularFilesOnly) {
    FileStamp stamp;
    // A missing file and a folder both give no stamp.
    EXPECT_FALSE(StampFilePortably(TempPath("missing.rar"), &stamp));
    EXPECT_FALSE(StampFilePortably(testing::TempDir(), &stamp)) << "a folder is no archive";
    const std::string path = WriteTemp("stamped.rar", ToBytes("12345"));
    ASSERT_TRUE(StampFilePortably(path, &stamp));
    EXPECT_EQ(stamp.size, 5u);
    FileStamp again;
    ASSERT_TRUE(StampFilePortably(path, &again));
    // Two stamps of an unchanged file compare equal; after a rewrite one byte longer they differ.
    EXPECT_EQ(again, stamp);
    WriteTemp("stamped.rar", ToBytes("123456"));
    ASSERT_TRUE(StampFilePortably(path, &again));
    EXPECT_NE(again, stamp);
}

// The program installs its platform's stamp; the kept index must follow that one.
TEST(KeptIndex, UsesTheInstalledStamp) {
    // Static because the stampFile lambda captures nothing; it is reset since a static keeps its
    // value across repeated runs of the test.
    static bool fail;
    fail = false;
    Services services;
    services.stampFile = [](const std::string&, FileStamp* stamp) {
        *stamp = FileStamp{1, 2, 3};  // the file never seems to change
        return !fail;
    };
    InstallServices(services);
    const std::string path = WriteTemp("stamped.rar", Pack({{"a.txt", ToBytes("one")}}));
    EXPECT_EQ(ListArchive(path).entries.size(), 1u);
    WriteTemp("stamped.rar", Pack({{"a.txt", ToBytes("one")}, {"b.txt", ToBytes("two")}}));
    // The file changed but the installed stamp did not, so the index kept from the first listing
    // is reused with its one entry.
    EXPECT_EQ(ListArchive(path).entries.size(), 1u) << "same stamp, same index";
    fail = true;
    // A failing stamp makes the archive unreadable rather than falling back to the kept index.
    EXPECT_EQ(ListArchive(path).status, ExtractStatus::kArchiveUnreadable);
    InstallServices({});
    // With empty services the portable stamp sees the larger file, and the index is rebuilt with
    // two entries.
    EXPECT_EQ(ListArchive(path).entries.size(), 2u) << "the portable stamp sees the new size";
}

// ---- MemFile::Open ----------------------------------------------------------------------------

class MemFileOpen : public testing::Test {
protected:
    // Each test starts without warnings; TearDown restores the default archive path.
    void SetUp() override { ClearDiagnostics(); }
    void TearDown() override { SetArchivePath("data.sdd"); }
};

TEST_F(MemFileOpen, ReadsEntriesOfTheCurrentArchiveByTheNameRule) {
    // The archive path is "data.sdd" until a test changes it.
    EXPECT_EQ(ArchivePath(), "data.sdd");
    SetArchivePath(WriteTemp("data.sdd", Pack({{"meshes\\env.dat", ToBytes("mesh bytes")},
                                               {"env.txt", ToBytes("line one\r\nENV_END\n")}})));
    MemFile f;
    ASSERT_TRUE(f.Open("MESHES/ENV.DAT"));
    // name() keeps the spelling of the request, not the stored one.
    EXPECT_STREQ(f.name(), "MESHES/ENV.DAT");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), f.size()), "mesh bytes");
    f.Close();

    ASSERT_TRUE(f.Open("env.txt"));
    // ReadLine strips both "\r\n" and "\n" endings.
    char line[kLineBufferSize];
    EXPECT_TRUE(f.ReadLine(line));
    EXPECT_STREQ(line, "line one");
    EXPECT_TRUE(f.ReadLine(line));
    EXPECT_STREQ(line, "ENV_END");
    // Successful opens leave no warning.
    EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(MemFileOpen, FailuresLeaveTheFileEmptyAndWarnOnlyAboutDamage) {
    Bytes archive = ThreeEntries();
    // The first data byte of b.txt, after its 32 fixed header bytes and 5-byte name.
    archive[HeaderOffsetOf(archive, "b.txt") + 32 + 5] ^= 0x01;
    SetArchivePath(WriteTemp("data.sdd", archive));
    MemFile f;
    // A missing entry is no damage and leaves no warning.
    EXPECT_FALSE(f.Open("missing.txt"));
    EXPECT_TRUE(Diagnostics().empty());
    // The damaged entry fails, leaves the file with no data and size 0, and adds one warning
    // naming b.txt and the CRC mismatch.
    EXPECT_FALSE(f.Open("b.txt"));
    EXPECT_EQ(f.data(), nullptr);
    EXPECT_EQ(f.size(), 0u);
    ASSERT_EQ(Diagnostics().size(), 1u);
    EXPECT_EQ(Diagnostics()[0].entry, "b.txt");
    EXPECT_NE(Diagnostics()[0].message.find("CRC mismatch"), std::string::npos);
    char line[kLineBufferSize];
    // The emptied file has no lines and is at its end.
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_TRUE(f.AtEnd());

    // An archive that does not exist makes the open fail.
    SetArchivePath(TempPath("absent.sdd"));
    EXPECT_FALSE(f.Open("a.txt"));
}

}  // namespace
}  // namespace orv
