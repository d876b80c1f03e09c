// JPEG and PNG pictures through the Windows Imaging Component (run under Wine): the pixels
// against libjpeg-turbo's decoding of the same files (wic_fixtures.h, made on Linux), refused
// colour models, damaged bytes, and the size check that comes before any allocation.
#include "platform/image_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/win32/wic_fixtures.h"

namespace orv::platform {
namespace {

using wic_fixtures::Fixture;
using wic_fixtures::kFixtures;

// Buffers the decoder asks for, with the sizes it declared; refuses sizes beyond `max_side`.
struct Sink {
    uint32_t max_side = 16384;
    size_t bytes_per_pixel = 3;
    int asked = 0;
    uint32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;

    PixelBufferFor Callback() {
        return [this](uint32_t w, uint32_t h, std::string* why) -> unsigned char* {
            ++asked;
            width = w;
            height = h;
            if (w > max_side || h > max_side) {
                *why = "picture too large";
                return nullptr;
            }
            pixels.assign(size_t{w} * h * bytes_per_pixel, 0xAB);
            return pixels.data();
        };
    }
};

std::vector<unsigned char> Bytes(const Fixture& f) { return {f.jpeg, f.jpeg + f.jpegSize}; }

const Fixture& Named(const std::string& name) {
    for (const Fixture& f : kFixtures)
        if (name == f.name) return f;
    std::abort();
}

// Where the decoders may differ: upsampling of subsampled chroma is the decoder's own choice
// (libjpeg-turbo's "fancy" upsampling against the codec's), and rounding in the colour
// conversion and inverse DCT differs by at most one level. The fixtures' colour changes
// smoothly, as a photograph's mostly does (measured under Wine: largest 4, mean 0.35-0.5); where
// colour has sharp edges the decoders differ by far more (a photograph: largest 53).
struct Tolerance {
    int largest;
    double mean;
};
Tolerance ToleranceFor(const std::string& name) {
    if (name == "grey" || name == "ycc444") return {1, 0.5};
    return {16, 1.0};
}

TEST(WicJpeg, PixelsMatchLibjpegTurboWithinTolerance) {
    for (const Fixture& f : kFixtures) {
        if (!f.rgb) continue;
        SCOPED_TRACE(f.name);
        Sink sink;
        std::string why;
        ASSERT_TRUE(DecodeJpegRgb(f.jpeg, f.jpegSize, sink.Callback(), &why)) << why;
        EXPECT_EQ(sink.asked, 1);
        ASSERT_EQ(sink.width, static_cast<uint32_t>(f.width));
        ASSERT_EQ(sink.height, static_cast<uint32_t>(f.height));
        const size_t n = size_t{sink.width} * sink.height * 3;
        int largest = 0;
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const int d = std::abs(int{sink.pixels[i]} - int{f.rgb[i]});
            largest = std::max(largest, d);
            sum += d;
        }
        const double mean = sum / static_cast<double>(n);
        std::printf("%-16s largest difference %3d, mean %.3f\n", f.name, largest, mean);
        const Tolerance t = ToleranceFor(f.name);
        EXPECT_LE(largest, t.largest);
        EXPECT_LE(mean, t.mean);
    }
}

// Rows must come bottom-up: a top-down copy of an asymmetric picture would pass a tolerance on
// the mean only by luck, so compare the first and last rows directly.
TEST(WicJpeg, BottomRowComesFirst) {
    const Fixture& f = Named("ycc444");
    Sink sink;
    std::string why;
    ASSERT_TRUE(DecodeJpegRgb(f.jpeg, f.jpegSize, sink.Callback(), &why)) << why;
    const size_t row = size_t{sink.width} * 3;
    for (size_t x = 0; x < row; ++x) {
        ASSERT_LE(std::abs(int{sink.pixels[x]} - int{f.rgb[x]}), 1) << "bottom row, byte " << x;
        const size_t top = (sink.height - 1) * row + x;
        ASSERT_LE(std::abs(int{sink.pixels[top]} - int{f.rgb[top]}), 1) << "top row, byte " << x;
    }
}

// Refused as the Linux decoder refuses them, with its words.
TEST(WicJpeg, RefusesCmykAndYcckBeforeAskingForPixels) {
    for (const auto& [name, message] :
         {std::pair<const char*, const char*>{"cmyk", "CMYK pictures are not supported"},
          {"ycck", "YCCK pictures are not supported"}}) {
        SCOPED_TRACE(name);
        const Fixture& f = Named(name);
        Sink sink;
        std::string why;
        EXPECT_FALSE(DecodeJpegRgb(f.jpeg, f.jpegSize, sink.Callback(), &why));
        EXPECT_EQ(why, message);
        EXPECT_EQ(sink.asked, 0);
    }
}

// The same picture with its frame header claiming 65000 × 65000 pixels: the caller's check sees
// the declared size, and its refusal ends the decoding.
TEST(WicJpeg, DeclaredSizeIsCheckedBeforeAnyPixels) {
    std::vector<unsigned char> bytes = Bytes(Named("ycc444"));
    bool patched = false;
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // baseline frame header
            bytes[i + 5] = 0xFD;  // height 65000
            bytes[i + 6] = 0xE8;
            bytes[i + 7] = 0xFD;  // width 65000
            bytes[i + 8] = 0xE8;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    Sink sink;
    std::string why;
    EXPECT_FALSE(DecodeJpegRgb(bytes.data(), bytes.size(), sink.Callback(), &why));
    EXPECT_EQ(sink.asked, 1);
    EXPECT_EQ(sink.width, 65000u);
    EXPECT_EQ(sink.height, 65000u);
    EXPECT_TRUE(sink.pixels.empty());
    EXPECT_EQ(why, "picture too large");
}

TEST(WicJpeg, RefusesBytesThatAreNoJpegWithoutCrashing) {
    const std::vector<unsigned char> whole = Bytes(Named("ycc420"));
    std::vector<unsigned char> garbage(600);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    std::vector<unsigned char> jpeg_start_then_garbage = garbage;
    jpeg_start_then_garbage[0] = 0xFF;
    jpeg_start_then_garbage[1] = 0xD8;
    const std::vector<unsigned char> png(wic_fixtures::png_rgb,
                                         wic_fixtures::png_rgb + sizeof wic_fixtures::png_rgb);
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"one byte", {0xFF}},
        {"start of image only", {0xFF, 0xD8}},
        {"cut inside the headers", {whole.begin(), whole.begin() + 40}},
        {"garbage", garbage},
        {"start of image, then garbage", jpeg_start_then_garbage},
        {"a PNG file", png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sink sink;
        std::string why;
        EXPECT_FALSE(DecodeJpegRgb(c.bytes.data(), c.bytes.size(), sink.Callback(), &why));
        EXPECT_FALSE(why.empty());
    }
    Sink sink;
    std::string why;
    EXPECT_FALSE(DecodeJpegRgb(nullptr, 0, sink.Callback(), &why));
    EXPECT_EQ(sink.asked, 0);
}

// Data cut inside the scan: the codec may refuse the picture or give it whole with the missing
// part filled; either way nothing outside the buffer is touched and the size is the declared one.
TEST(WicJpeg, DataCutInsideTheScanNeverOverruns) {
    const std::vector<unsigned char> whole = Bytes(Named("progressive420"));
    for (size_t keep : {whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE(keep);
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + keep);
        Sink sink;
        std::string why;
        if (DecodeJpegRgb(cut.data(), cut.size(), sink.Callback(), &why)) {
            EXPECT_EQ(sink.width, 33u);
            EXPECT_EQ(sink.height, 27u);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

class WicPng : public testing::Test {
  protected:
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    std::string Write(const unsigned char* bytes, size_t size) {
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes),
                                                     static_cast<std::streamsize>(size));
        return path_.u8string();
    }
    const std::filesystem::path path_ =
        std::filesystem::temp_directory_path() / "orvello_wic_test.png";
};

TEST_F(WicPng, RgbaAndRgbFilesDecodeToRgbaTopDown) {
    const std::vector<unsigned char> rgb(
        wic_fixtures::png_rgb_pixels,
        wic_fixtures::png_rgb_pixels + sizeof wic_fixtures::png_rgb_pixels);
    std::vector<unsigned char> rgb_as_rgba;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb_as_rgba.insert(rgb_as_rgba.end(), &rgb[i], &rgb[i] + 3);
        rgb_as_rgba.push_back(255);
    }
    const struct {
        const char* what;
        const unsigned char* file;
        size_t size;
        std::vector<unsigned char> rgba;
    } cases[] = {
        {"RGBA", wic_fixtures::png_rgba, sizeof wic_fixtures::png_rgba,
         {wic_fixtures::png_rgba_pixels,
          wic_fixtures::png_rgba_pixels + sizeof wic_fixtures::png_rgba_pixels}},
        {"RGB", wic_fixtures::png_rgb, sizeof wic_fixtures::png_rgb, rgb_as_rgba},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sink sink;
        sink.bytes_per_pixel = 4;
        std::string why;
        ASSERT_TRUE(ReadPngRgba(Write(c.file, c.size), sink.Callback(), &why)) << why;
        EXPECT_EQ(sink.width, static_cast<uint32_t>(wic_fixtures::kPngWidth));
        EXPECT_EQ(sink.height, static_cast<uint32_t>(wic_fixtures::kPngHeight));
        EXPECT_EQ(sink.pixels, c.rgba);
    }
}

TEST_F(WicPng, RefusesMissingFilesJpegsAndOversizedPictures) {
    Sink sink;
    sink.bytes_per_pixel = 4;
    std::string why;
    EXPECT_FALSE(ReadPngRgba(path_.u8string() + ".missing", sink.Callback(), &why));
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;

    const Fixture& jpeg = Named("grey");
    EXPECT_FALSE(ReadPngRgba(Write(jpeg.jpeg, jpeg.jpegSize), sink.Callback(), &why));
    EXPECT_EQ(sink.asked, 0);

    sink.max_side = 4;  // the picture is 5 wide
    EXPECT_FALSE(ReadPngRgba(Write(wic_fixtures::png_rgb, sizeof wic_fixtures::png_rgb),
                             sink.Callback(), &why));
    EXPECT_EQ(sink.asked, 1);
    EXPECT_EQ(why, "picture too large");
}

}  // namespace
}  // namespace orv::platform
