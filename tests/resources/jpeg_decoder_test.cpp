/*
 * Tests for the JPEG decoder, run against entries held in memory by the ImageEntries fixture.
 * Decode puts bytes under one fixed entry name and decodes that entry by name. Each test then
 * checks one or more of three things: the pixel layout (RGB with the bottom picture row first in
 * memory), the warnings kept for the entry, and the alerts shown to the user. The last test reads
 * a real JPEG out of a RAR archive on disk instead of from the fixture.
 */
#include "resources/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "resources/archive.h"
#include "resources/confined_job.h"
#include "tests/resources/image_entries.h"
#include "tests/resources/image_fixtures.h"

namespace orv {
namespace {

using test::BlockPattern;
using test::JpegColor;
using test::MakeJpeg;

// Every test decodes under this one name, so warnings and alerts can be matched against it.
constexpr char kEntry[] = "textures\\p.jpg";

class JpegTest : public test::ImageEntries {
  protected:
    // Assigning into the entry map replaces the bytes from any earlier call, so repeated calls in
    // one test each decode only their own data.
    bool Decode(const std::string& bytes, DecodedImage& image) {
        Add(kEntry, bytes);
        return DecodeJpeg(kEntry, image);
    }
    // What the user sees when kEntry's data is refused.
    static std::vector<test::ShownMessage> RefusedMessage() {
        // Refused data gives exactly one alert with this text and an "Error" caption; a missing
        // entry gives a differently prefixed text.
        return {{std::string("Can't load JPG file: ") + kEntry, "Error"}};
    }
};

// The pixel at column x of memory row `row`.
const unsigned char* At(const DecodedImage& image, int x, int row) {
    // Rows are rowBytes apart and pixels 3 bytes wide; for example x = 2, row = 23 with rowBytes
    // 48 gives offset 23 * 48 + 6 = 1110.
    return image.pixels.get() + static_cast<size_t>(row) * image.rowBytes + x * 3;
}

// JPEG is lossy, so each channel may differ from the block's colour by up to 6.
void ExpectNear(const unsigned char* got, int r, int g, int b, const char* what) {
    EXPECT_NEAR(got[0], r, 6) << what;
    EXPECT_NEAR(got[1], g, 6) << what;
    EXPECT_NEAR(got[2], b, 6) << what;
}

// Memory row 23 holds the top picture row. Memory row 12 is picture row 11, which falls in the
// second block row. Memory row 0 is picture row 23, which falls in the third block row.
TEST_F(JpegTest, DecodesToRgbWithTheTopRowLastInMemory) {
    // 16 x 24 picture of 8 x 8 blocks: red, green in the first block row; blue, white in the
    // second; red, green again in the third.
    for (const bool progressive : {false, true}) {
        DecodedImage image;
        ASSERT_TRUE(
            Decode(MakeJpeg(16, 24, BlockPattern(16, 24), JpegColor::kRgb, 95, progressive), image))
            << WarningsFor(kEntry);
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 24);
        // 16 pixels times 3 bytes, with no padding.
        EXPECT_EQ(image.rowBytes, 48);
        ExpectNear(At(image, 2, 23), 220, 30, 30, "top-left block, last memory row");
        ExpectNear(At(image, 12, 23), 30, 200, 40, "top-right block");
        ExpectNear(At(image, 2, 12), 30, 40, 210, "middle-left block");
        ExpectNear(At(image, 12, 12), 240, 240, 240, "middle-right block");
        ExpectNear(At(image, 12, 0), 30, 200, 40, "bottom-right block, first memory row");
    }
    // Checked after both the baseline and progressive passes, so neither pass may warn.
    EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(JpegTest, GreyscaleIsWidenedToRgb) {
    DecodedImage image;
    ASSERT_TRUE(Decode(MakeJpeg(16, 16, BlockPattern(16, 16), JpegColor::kGrey), image));
    EXPECT_EQ(image.rowBytes, 48);
    // Memory row 15 of a 16-row picture is its top row.
    const unsigned char* top_left = At(image, 3, 15);
    EXPECT_NEAR(top_left[0], 220, 6);
    EXPECT_EQ(top_left[0], top_left[1]);
    EXPECT_EQ(top_left[0], top_left[2]);
}

TEST_F(JpegTest, CmykIsRefusedWithAWarningAndTheLoadMessage) {
    DecodedImage image;
    EXPECT_FALSE(Decode(MakeJpeg(16, 16, BlockPattern(16, 16), JpegColor::kCmyk), image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_NE(WarningsFor(kEntry).find("CMYK"), std::string::npos) << WarningsFor(kEntry);
    EXPECT_EQ(test::ShownMessages(), RefusedMessage());
}

TEST_F(JpegTest, DamagedDataEndsThatPictureCleanly) {
    const std::string good = MakeJpeg(32, 32, BlockPattern(32, 32));
    std::string bad_marker = good;
    // Breaks the start-of-image marker, so the data is refused at its first bytes.
    bad_marker[0] = 'X';
    std::string bad_huffman = good;  // a Huffman table that claims more codes than it holds
    const size_t dht = bad_huffman.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    // After the DHT marker (2 bytes), its length (2) and the class/id byte (1) come the 16
    // code-count bytes. Setting all of them to 0xFF claims more codes than the segment holds.
    for (size_t i = dht + 5; i < dht + 21; ++i) bad_huffman[i] = '\xFF';
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // part of libjpeg's message
    } cases[] = {
        {"not a JPEG", bad_marker, "Not a JPEG file"},
        {"corrupt Huffman table", bad_huffman, "Huffman"},
        {"cut inside the tables", good.substr(0, 100), "no image"},
        {"empty entry", "", "Not a JPEG file"},
    };
    // State is cleared for each case, so the expected single alert and the warnings belong to this
    // case alone.
    for (const Case& c : cases) {
        ClearDiagnostics();
        test::ShownMessages().clear();
        DecodedImage image;
        EXPECT_FALSE(Decode(c.bytes, image)) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name;
        const std::string warnings = WarningsFor(kEntry);
        // Every failure warning carries "not decoded" beside the decoder's own words.
        EXPECT_NE(warnings.find("not decoded"), std::string::npos) << c.name << ": " << warnings;
        EXPECT_NE(warnings.find(c.message), std::string::npos) << c.name << ": " << warnings;
        EXPECT_EQ(test::ShownMessages(), RefusedMessage())
            << c.name << ": the user sees the load message, libjpeg's words stay in the warning";
    }
    // Clears the alerts left by the last case so that they do not affect what follows.
    test::ShownMessages().clear();

    // The decoder is left in a usable state: the next picture decodes.
    DecodedImage image;
    // After four failed decodes, a good picture still decodes, so a failure leaves nothing behind
    // that blocks the next call.
    EXPECT_TRUE(Decode(good, image));
}

TEST_F(JpegTest, DataCutInsideTheScanKeepsThePartDecodedAndWarnsOnce) {
    const std::string good = MakeJpeg(64, 64, test::TestPattern(64, 64), JpegColor::kRgb, 90);
    DecodedImage image;
    // Keeps the first two thirds of the bytes; for a 3000-byte file that is 2000 bytes, which ends
    // inside the scan data after all the tables.
    ASSERT_TRUE(Decode(good.substr(0, good.size() * 2 / 3), image));
    EXPECT_EQ(image.height, 64);
    const std::string warnings = WarningsFor(kEntry);
    EXPECT_NE(warnings.find("Premature end"), std::string::npos) << warnings;
    // Exactly one diagnostic: the premature-end warning, with no second failure warning.
    EXPECT_EQ(Diagnostics().size(), 1u) << warnings;
    EXPECT_TRUE(test::ShownMessages().empty()) << "the picture loads: nothing to alert";
}

TEST_F(JpegTest, AbsurdSizeIsRefusedBeforeDecoding) {
    std::string bytes = MakeJpeg(8, 8, BlockPattern(8, 8));
    const size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Height and width follow the marker, its length and the sample precision.
    for (size_t i = sof + 5; i < sof + 9; ++i) bytes[i] = '\xFE';
    DecodedImage image;
    EXPECT_FALSE(Decode(bytes, image));
    EXPECT_NE(WarningsFor(kEntry).find("image size 65278x65278"), std::string::npos)
        << WarningsFor(kEntry);
    EXPECT_EQ(test::ShownMessages(), RefusedMessage());
}

TEST_F(JpegTest, MissingEntryShowsTheLoadMessage) {
    DecodedImage image;
    // No such entry is added, so the entry source returns false and the decoder never sees any
    // data.
    EXPECT_FALSE(DecodeJpeg("textures\\gone.jpg", image));
    const std::vector<test::ShownMessage> want = {
        {"ARCH:Can't load JPG file: textures\\gone.jpg", "Error"}};
    EXPECT_EQ(test::ShownMessages(), want);
}

// A JPEG written by a third-party program, read from a RAR archive made by another one.
TEST(JpegFromArchive, ThirdPartyPictureDecodes) {
    // A plain TEST without the fixture: the bytes come from an archive on disk, not from the entry
    // map.
    const std::string archive = std::string(ORVELLO_RAR_TESTDATA) + "/sharpcompress__Rar2.rar";
    SetArchivePath(archive);
    ConnectConfinedUnpacker();  // the entry is compressed (RAR 2.0)
    MemFile file;
    const bool opened = file.Open("jpg\\test.jpg");
    // The services table and the archive path are put back before the ASSERT. A failure returns
    // early from the test, and this order keeps that early return from leaving the test archive in
    // place.
    InstallServices({});
    SetArchivePath("data.sdd");
    ASSERT_TRUE(opened) << "cannot read jpg\\test.jpg from " << archive;
    DecodedImage image;
    // Decodes from an already opened MemFile instead of looking an entry up by name.
    ASSERT_TRUE(DecodeJpegFile(file, image));
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
}

}  // namespace
}  // namespace orv
