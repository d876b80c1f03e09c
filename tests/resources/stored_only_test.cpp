// Builds without an unpacker for compressed RAR entries (Windows): such an entry is refused by
// name with a way out, and the stored entries of the same archive still read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "resources/crc32.h"
#include "resources/rar_reader.h"
#include "resources/rar_writer.h"

namespace orv {
namespace {

constexpr size_t kFirstHeader = 20;  // marker (7) + main header (13)
constexpr size_t kMethodAt = 25;     // in a file header: after sizes, host, CRC, time, version

TEST(StoredOnlyArchive, CompressedEntryIsRefusedByNameStoredOnesRead) {
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(WriteStoredRar({{"textures\\sky.jpg", {1, 2, 3, 4}}, {"env.txt", {'a', 'b'}}},
                               &bytes, &error))
        << error;
    // Mark the picture as packed with the best method, with a valid header CRC, as a RAR writer
    // would have labelled it.
    size_t header_at = 0;
    {
        const auto index = RarArchive::OpenBytes(bytes.data(), bytes.size());
        const long at = index->Find("textures\\sky.jpg");
        ASSERT_GE(at, 0);
        header_at = static_cast<size_t>(index->entries()[static_cast<size_t>(at)].header_offset);
        ASSERT_GE(header_at, kFirstHeader);
    }
    unsigned char* h = &bytes[header_at];
    h[kMethodAt] = 0x35;
    const size_t head_size = h[5] | h[6] << 8;
    const uint32_t crc = Crc32(h + 2, head_size - 2);
    h[0] = static_cast<unsigned char>(crc);
    h[1] = static_cast<unsigned char>(crc >> 8);

    const std::unique_ptr<RarArchive> archive = RarArchive::OpenBytes(bytes.data(), bytes.size());
    ASSERT_EQ(archive->listing().status, ExtractStatus::kOk);
    const long packed = archive->Find("textures/sky.jpg");
    ASSERT_GE(packed, 0);
    const ExtractResult refused = archive->Extract(static_cast<size_t>(packed));
    EXPECT_EQ(refused.status, ExtractStatus::kUnsupportedPacking);
    EXPECT_EQ(refused.data, nullptr);
    EXPECT_NE(refused.detail.find("'textures\\sky.jpg' is compressed"), std::string::npos)
        << refused.detail;
    EXPECT_NE(refused.detail.find("repack the archive stored"), std::string::npos)
        << refused.detail;

    const long stored = archive->Find("ENV.TXT");
    ASSERT_GE(stored, 0);
    ExtractResult read = archive->Extract(static_cast<size_t>(stored));
    EXPECT_EQ(read.status, ExtractStatus::kOk) << read.detail;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data), read.size), "ab");
    std::free(read.data);
}

}  // namespace
}  // namespace orv
