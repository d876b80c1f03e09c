// The JPEG decoder the program installs in the services table, and JPEG entries where there is
// no decoder at all.
#include "resources/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/services.h"
#include "tests/resources/image_entries.h"

namespace orv {
namespace {

class InstalledJpegDecoder : public test::ImageEntries {
  protected:
    // Installs `decode` beside the report channel the fixture installed; the fixture's TearDown
    // puts the table from before the test back.
    static void Install(JpegDecodeFunction decode) {
        Services services = EngineServices();
        services.decodeJpeg = decode;
        InstallServices(services);
    }
    static inline std::string seen_;  // the bytes the installed decoder was given
};

TEST_F(InstalledJpegDecoder, DecodesInsteadOfTheBuiltInOne) {
    Install([](const MemFile& file, DecodedImage& image, std::string*) {
        seen_.assign(reinterpret_cast<const char*>(file.data()), file.size());
        image.width = 2;
        image.height = 1;
        image.rowBytes = 6;
        image.pixels.reset(static_cast<unsigned char*>(std::calloc(1, 6)));
        image.pixels[0] = 200;
        return true;
    });
    Add("textures\\a.jpg", "not really a JPEG");
    DecodedImage image;
    ASSERT_TRUE(DecodeJpeg("textures\\a.jpg", image));
    EXPECT_EQ(seen_, "not really a JPEG");
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels[0], 200);
    EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(InstalledJpegDecoder, ItsFailureIsAWarningNamingTheEntry) {
    Install([](const MemFile&, DecodedImage& image, std::string* why) {
        image.width = 5;  // a half-filled image must not reach the caller
        *why = "bad Huffman table";
        return false;
    });
    Add("textures\\b.jpg", "bytes");
    DecodedImage image;
    EXPECT_FALSE(DecodeJpeg("textures\\b.jpg", image));
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(WarningsFor("textures\\b.jpg"), "JPEG image not decoded: bad Huffman table\n");
    ASSERT_EQ(test::ShownMessages().size(), 1u);
    EXPECT_EQ(test::ShownMessages()[0].text, "Can't load JPG file: textures\\b.jpg");
}

TEST_F(InstalledJpegDecoder, WithNoDecoderAtAllJpegIsRefusedByName) {
    if (BuiltInJpegDecoder()) GTEST_SKIP() << "this build has a JPEG decoder of its own";
    Add("textures\\c.jpg", "bytes");
    DecodedImage image;
    EXPECT_FALSE(DecodeJpeg("textures\\c.jpg", image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_NE(WarningsFor("textures\\c.jpg").find("no JPEG decoder"), std::string::npos);
}

}  // namespace
}  // namespace orv
