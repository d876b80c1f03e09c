/*
 * Tests the TGA decoder by placing bytes under one archive entry name, decoding them, and checking
 * either the pixels or the warnings and alerts a refused image produces. Fixture builders make
 * whole files (MakeTga) or bare headers (TgaHeader) that the cases complete by hand. Decoded
 * images are compared in two ways: as converted RGBA pixels through the fixture's Decode, or as
 * the stored pixel bytes, layout and depth of TgaImage. Refusal cases clear the diagnostics and
 * the shown messages before each decode, so each case sees only its own.
 */
#include "resources/tga_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/resources/image_entries.h"
#include "tests/resources/image_fixtures.h"

namespace orv {
namespace {

using test::ExpectedRgba;
using test::MakeTga;
using test::Rgba;
using test::TestPattern;
using test::TgaHeader;
using test::TgaKind;

// Every test decodes this one name, so each Add call gives it new bytes before the next decode.
constexpr char kEntry[] = "textures\\t.tga";

// Supplies the pixel bytes a refused header asks for, so a case fails for the fault it names and
// not because its data is short.
std::string Zeros(size_t n) {
    return std::string(n, '\0');
}

class TgaTest : public test::ImageEntries {
  protected:
    // Decodes `bytes` as the entry kEntry and converts the result to RGBA pixels.
    bool Decode(const std::string& bytes, std::vector<Rgba>* out = nullptr) {
        Add(kEntry, bytes);
        TgaImage image;
        if (!DecodeTga(kEntry, image)) return false;
        const std::vector<uint8_t> rgba = TgaToRgba(image);
        // TgaToRgba must give four bytes per pixel whatever the stored depth; the size is checked
        // before the bytes are grouped.
        EXPECT_EQ(rgba.size(), size_t{image.width} * image.height * 4);
        if (out) {
            out->clear();
            // The bound i + 3 groups only complete quads, so a short buffer cannot be read past
            // its end.
            for (size_t i = 0; i + 3 < rgba.size(); i += 4)
                out->push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }
        return true;
    }
};

TEST_F(TgaTest, EveryTypeAndDepthDecodesToTheStoredPicture) {
    // Each pair is an image type and a pixel depth, with the raw types 1 to 3 and their run-length
    // forms 9 to 11.
    const TgaKind kinds[] = {{1, 8},   {9, 8},  {2, 16},  {10, 16}, {2, 24},
                             {10, 24}, {2, 32}, {10, 32}, {3, 8},   {11, 8}};
    const int sizes[][2] = {{12, 5}, {1, 1}, {130, 3}};  // 130 wide: runs longer than a packet
    for (const TgaKind& kind : kinds) {
        for (const auto& size : sizes) {
            const std::vector<Rgba> picture = TestPattern(size[0], size[1]);
            std::vector<Rgba> want;
            // The expected pixels are worked out per kind as well as per picture, because the
            // wanted values depend on the kind.
            for (const Rgba& p : picture) want.push_back(ExpectedRgba(kind, p));
            std::vector<Rgba> got;
            ASSERT_TRUE(Decode(MakeTga(kind, size[0], size[1], picture), &got))
                << "type " << kind.type << " depth " << kind.depth << "\n"
                << WarningsFor(kEntry);
            EXPECT_TRUE(got == want) << "type " << kind.type << " depth " << kind.depth << " size "
                                     << size[0] << "x" << size[1];
        }
    }
    // Checked once after all 30 decodes (10 kinds by 3 sizes), so any warning from any of them
    // fails the test.
    EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(TgaTest, RawAndRunLengthCodedGiveIdenticalPixels) {
    const std::vector<Rgba> picture = TestPattern(40, 7);
    for (const auto& [raw, coded] : {std::pair{1, 9}, {2, 10}, {3, 11}}) {
        for (const int depth : {8, 16, 24, 32}) {
            // Skips the pairings the decoder refuses: raw 2 with depth 8 (true == true), and raw 1
            // or 3 with depth 16, 24 or 32 (false == false); raw 1 with depth 8 (false == true) is
            // kept.
            if ((raw == 2) == (depth == 8)) continue;
            std::vector<Rgba> a, b;
            ASSERT_TRUE(Decode(MakeTga({raw, depth}, 40, 7, picture), &a));
            ASSERT_TRUE(Decode(MakeTga({coded, depth}, 40, 7, picture), &b));
            EXPECT_TRUE(a == b) << "types " << raw << "/" << coded << " depth " << depth;
        }
    }
}

TEST_F(TgaTest, DecodedLayoutFollowsTheStoredForm) {
    // 16-bit 0x7FFF expands to 248, 248, 248; 32-bit B, G, R, A becomes R, G, B, A; 24-bit
    // stays B, G, R until the RGBA conversion; the first stored row comes first.
    std::string bytes = TgaHeader(0, 0, 2, 0, 0, 1, 2, 16);
    bytes += "\xFF\x7F";
    bytes += std::string("\x1F\x00", 2);  // blue only: 248, 0, 0 as B, G, R
    Add(kEntry, bytes);
    TgaImage image;
    ASSERT_TRUE(DecodeTga(kEntry, image));
    // A 16-bit source is widened, so the image reports 3 bytes and 24 bits per pixel.
    EXPECT_EQ(image.bytesPerPixel, 3);
    EXPECT_EQ(image.pixelDepth, 24);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{248, 248, 248, 248, 0, 0}));

    // The same TgaImage is decoded again, so the decoder must replace its earlier pixels rather
    // than append to them.
    Add(kEntry, TgaHeader(0, 0, 2, 0, 0, 1, 1, 32) + "\x01\x02\x03\x04");
    ASSERT_TRUE(DecodeTga(kEntry, image));
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{3, 2, 1, 4}));
}

TEST_F(TgaTest, RunLengthPackets) {
    struct Case {
        const char* name;
        int width, height;
        std::string packets;
        std::vector<uint8_t> grey;
    } cases[] = {
        {"header 0xFF repeats one pixel 128 times", 128, 1, "\xFF\x07",
         std::vector<uint8_t>(128, 7)},
        {"repeat packet cut at the image end", 3, 1, "\xFF\x09", {9, 9, 9}},
        {"raw packet cut at the image end", 2, 1, std::string("\x03\x01\x02", 3), {1, 2}},
        {"packets continue across rows", 2, 2, std::string("\x82\x05\x00\x06", 4), {5, 5, 5, 6}},
    };
    for (const Case& c : cases) {
        // Type 11 is run-length greyscale at 8 bits, so image.pixels holds one byte per pixel and
        // compares directly with grey.
        Add(kEntry, TgaHeader(0, 0, 11, 0, 0, c.width, c.height, 8) + c.packets);
        TgaImage image;
        ASSERT_TRUE(DecodeTga(kEntry, image)) << c.name << "\n" << WarningsFor(kEntry);
        EXPECT_EQ(image.pixels, c.grey) << c.name;
    }
}

TEST_F(TgaTest, TrueColourImageSkipsAColourMapItDoesNotUse) {
    // Map type 1 with two 16-bit entries, then one 24-bit pixel.
    Add(kEntry, TgaHeader(0, 1, 2, 2, 16, 1, 1, 24) + "mapp" + "\x0A\x0B\x0C");
    TgaImage image;
    ASSERT_TRUE(DecodeTga(kEntry, image));
    // A 24-bit pixel stays in stored order, with no swap and no alpha added.
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{10, 11, 12}));
}

TEST_F(TgaTest, RefusedImages) {
    // Twelve bytes are four 24-bit entries.
    const std::string map4(12, '\x10');  // four colour-map entries
    const char* const kDepth = "Unsupported image depth.";
    const char* const kType = "Unsupported image type.";
    // Worked sizes: the map of 200 entries at 24 bits needs 600 bytes but 12 follow; 4 by 4 at 24
    // bits needs 48 bytes but 6 follow; the 200 pixels of the early-ending run get 2, then 1, then
    // a raw packet with no data; the 64 bytes of 0xFF make at most 32 packets of 128, or 4096 of
    // 16,000,000 pixels; the cut header has 17 of the 18 bytes TGA requires.
    struct Case {
        const char* name;
        std::string bytes;
        const char* warning;  // part of the warning text
        const char* alert;    // the alert's own words (caption "TGA"), else null for the
                              // common "Can't load TGA file: ENTRY" (caption "Error")
    } cases[] = {
        {"16-bit colour map", TgaHeader(0, 1, 1, 2, 16, 1, 1, 8) + "mapp" + Zeros(1),
         "24-bit colour map", nullptr},
        {"colour-mapped without a map", TgaHeader(0, 0, 1, 0, 0, 1, 1, 8) + Zeros(1),
         "24-bit colour map", nullptr},
        {"depth 15", TgaHeader(0, 0, 2, 0, 0, 1, 1, 15) + Zeros(2), "depth 15", kDepth},
        {"depth 0", TgaHeader(0, 0, 3, 0, 0, 1, 1, 0) + Zeros(1), "depth 0", kDepth},
        {"depth 40", TgaHeader(0, 0, 10, 0, 0, 1, 1, 40) + Zeros(1), "depth 40", kDepth},
        {"image type 0", TgaHeader(0, 0, 0, 0, 0, 1, 1, 8) + Zeros(1), "image type 0", kType},
        {"image type 32", TgaHeader(0, 0, 32, 0, 0, 1, 1, 8) + Zeros(1), "image type 32", kType},
        {"true colour of depth 8", TgaHeader(0, 0, 2, 0, 0, 1, 1, 8) + Zeros(1), "depth 8",
         nullptr},
        {"colour-mapped of depth 16", TgaHeader(0, 1, 1, 4, 24, 1, 1, 16) + map4 + Zeros(2),
         "depth 16", nullptr},
        {"grey of depth 24", TgaHeader(0, 0, 3, 0, 0, 1, 1, 24) + Zeros(3), "depth 24", nullptr},
        {"colour index beyond the map", TgaHeader(0, 1, 1, 4, 24, 2, 1, 8) + map4 + "\x01\x09",
         "index 9", nullptr},
        {"run-length index beyond the map", TgaHeader(0, 1, 9, 4, 24, 2, 1, 8) + map4 + "\x81\x04",
         "index 4", nullptr},
        {"colour map past the end", TgaHeader(0, 1, 1, 200, 24, 1, 1, 8) + map4, "colour map",
         nullptr},
        {"raw data shorter than the image", TgaHeader(0, 0, 2, 0, 0, 4, 4, 24) + "abcdef",
         "shorter", nullptr},
        {"run-length data ends early",
         TgaHeader(0, 0, 10, 0, 0, 200, 1, 24) + std::string("\x81"
                                                             "xyz"
                                                             "\x00"
                                                             "abc"
                                                             "\x00",
                                                             9),
         "ends early", nullptr},
        {"zero width", TgaHeader(0, 0, 3, 0, 0, 0, 5, 8), "size 0x5", nullptr},
        {"65535 x 65535 in a few bytes", TgaHeader(0, 0, 11, 0, 0, 65535, 65535, 8) + "\xFF\x01",
         "size 65535x65535", nullptr},
        {"many pixels from little run-length data",
         TgaHeader(0, 0, 11, 0, 0, 4000, 4000, 8) + std::string(64, '\xFF'), "shorter", nullptr},
        {"header cut short", TgaHeader(0, 0, 2, 0, 0, 1, 1, 24).substr(0, 17), "header", nullptr},
        {"ID field past the end", TgaHeader(200, 0, 2, 0, 0, 1, 1, 24) + "abc", "shorter", nullptr},
        {"empty entry", "", "header", nullptr},
    };
    for (const Case& c : cases) {
        ClearDiagnostics();
        test::ShownMessages().clear();
        // Decode returns false before the RGBA conversion, so no output vector is needed.
        EXPECT_FALSE(Decode(c.bytes)) << c.name;
        EXPECT_NE(WarningsFor(kEntry).find(c.warning), std::string::npos)
            << c.name << ": " << WarningsFor(kEntry);
        const test::ShownMessage alert =
            c.alert ? test::ShownMessage{c.alert, "TGA"}
                    : test::ShownMessage{std::string("Can't load TGA file: ") + kEntry, "Error"};
        // Exactly one alert is expected: a case's own words under caption "TGA", or the generic
        // load failure under "Error".
        EXPECT_EQ(test::ShownMessages(), std::vector<test::ShownMessage>{alert}) << c.name;
    }
}

// An entry missing from the archive fails before any header check, with its own alert text and a
// "cannot open" warning.
TEST_F(TgaTest, MissingEntryIsRefusedWithTheLoadMessage) {
    TgaImage image;
    EXPECT_FALSE(DecodeTga("textures\\none.tga", image));
    const std::vector<test::ShownMessage> want = {
        {"ARCH:Can't load TGA file: textures\\none.tga", "Error"}};
    EXPECT_EQ(test::ShownMessages(), want);
    EXPECT_NE(WarningsFor("textures\\none.tga").find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace orv
