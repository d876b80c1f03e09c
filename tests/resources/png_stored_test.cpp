// PNG files written without a compression library: every chunk and checksum is checked by a
// reader of the test's own (which also unpacks the stored deflate blocks), and where the build
// has libpng, by libpng through ReadPng.
#include "resources/png_stored.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/crc32.h"
#include "resources/png_file.h"

namespace orv {
namespace {

uint32_t U32Big(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct ParsedPng {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> ihdr;
    std::vector<uint8_t> raw;  // the unpacked image data (filter byte + row)
    std::vector<std::string> chunks;
};

// Reads a PNG whose image data is zlib with stored blocks only; fails the test on any fault.
ParsedPng ParseStoredPng(const std::vector<uint8_t>& png) {
    ParsedPng out;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), kSignature, 8), 0);
    std::vector<uint8_t> z;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = U32Big(&png[at]);
        EXPECT_LE(at + 12 + length, png.size());
        if (at + 12 + length > png.size()) return out;
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        const uint8_t* data = &png[at + 8];
        EXPECT_EQ(U32Big(data + length), Crc32(&png[at + 4], 4 + length)) << type;
        out.chunks.push_back(type);
        if (type == "IHDR") out.ihdr.assign(data, data + length);
        if (type == "IDAT") z.insert(z.end(), data, data + length);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
    EXPECT_EQ(out.ihdr.size(), 13u);
    if (out.ihdr.size() == 13) {
        out.width = U32Big(&out.ihdr[0]);
        out.height = U32Big(&out.ihdr[4]);
    }
    // zlib: CMF/FLG with a valid check, then stored blocks up to the final one, then Adler-32.
    EXPECT_GE(z.size(), 2u + 5u + 4u);
    if (z.size() < 11) return out;
    EXPECT_EQ(z[0] & 0x0F, 8) << "deflate";
    EXPECT_EQ((z[0] << 8 | z[1]) % 31, 0) << "zlib header check";
    size_t p = 2;
    bool last = false;
    while (!last && p + 5 <= z.size()) {
        last = z[p] & 1;
        EXPECT_EQ(z[p] >> 1 & 3, 0) << "stored block";
        const size_t len = z[p + 1] | z[p + 2] << 8;
        const size_t nlen = z[p + 3] | z[p + 4] << 8;
        EXPECT_EQ(len ^ 0xFFFF, nlen);
        p += 5;
        EXPECT_LE(p + len, z.size());
        if (p + len > z.size()) return out;
        out.raw.insert(out.raw.end(), z.begin() + p, z.begin() + p + len);
        p += len;
    }
    EXPECT_TRUE(last);
    EXPECT_EQ(p + 4, z.size());
    if (p + 4 == z.size()) {
        EXPECT_EQ(U32Big(&z[p]), Adler32(out.raw.data(), out.raw.size()));
    }
    return out;
}

std::vector<uint8_t> Pattern(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return rgb;
}

TEST(Adler32, KnownValuesAndPiecewise) {
    const std::string text = "Wikipedia";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(Adler32(bytes, 0), 1u);
    EXPECT_EQ(Adler32(bytes, text.size()), 0x11E60398u);
    EXPECT_EQ(Adler32(bytes + 4, text.size() - 4, Adler32(bytes, 4)), 0x11E60398u);
    // Long runs of 0xFF are where sums would overflow without the periodic modulo.
    const std::vector<uint8_t> ff(100000, 0xFF);
    uint32_t a = 1, b = 0;
    for (uint8_t v : ff) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(Adler32(ff.data(), ff.size()), b << 16 | a);
}

TEST(StoredPng, ChunksChecksumsAndPixelsHold) {
    // 1×1; one row within a block; rows across several 65535-byte blocks.
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {5, 3}, {300, 200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const std::vector<uint8_t> rgb = Pattern(size.width, size.height);
        const ParsedPng png = ParseStoredPng(EncodePngStored(size.width, size.height, rgb));
        EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        EXPECT_EQ(png.width, static_cast<uint32_t>(size.width));
        EXPECT_EQ(png.height, static_cast<uint32_t>(size.height));
        ASSERT_EQ(png.ihdr.size(), 13u);
        EXPECT_EQ(png.ihdr[8], 8) << "bit depth";
        EXPECT_EQ(png.ihdr[9], 2) << "RGB";
        const size_t row = static_cast<size_t>(size.width) * 3;
        ASSERT_EQ(png.raw.size(), (row + 1) * size.height);
        for (int y = 0; y < size.height; ++y) {
            EXPECT_EQ(png.raw[y * (row + 1)], 0) << "filter of row " << y;
            EXPECT_EQ(std::memcmp(&png.raw[y * (row + 1) + 1], &rgb[y * row], row), 0)
                << "row " << y;
        }
    }
}

// libpng (where the build has it) checks every CRC, the zlib stream and the Adler-32 itself.
TEST(StoredPng, LibpngReadsItBack) {
    const int width = 300, height = 200;  // several stored blocks
    const std::vector<uint8_t> rgb = Pattern(width, height);
    const std::vector<uint8_t> png = EncodePngStored(width, height, rgb);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "orvello_png_stored_read_test.png";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
    }
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    std::string error;
    const bool read = ReadPng(path.u8string(), &w, &h, &back, &error);
    std::filesystem::remove(path);
    if (!read && error.find("no PNG reader") != std::string::npos) GTEST_SKIP() << error;
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_TRUE(back == rgb);
}

TEST(StoredPng, RefusesBadSizes) {
    EXPECT_TRUE(EncodePngStored(0, 1, {}).empty());
    EXPECT_TRUE(EncodePngStored(2, -1, Pattern(2, 1)).empty());
    EXPECT_TRUE(EncodePngStored(2, 2, Pattern(2, 1)).empty()) << "too few pixels";
}

// WritePng through whichever writer the build has, read back by our reader (stored builds) or
// by ReadPng (libpng builds).
TEST(WritePng, WritesTheRgbOfRgbaPixels) {
    const int width = 4, height = 3;
    std::vector<uint8_t> rgba(width * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 13);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "orvello_png_stored_test.png";
    std::string error;
    ASSERT_TRUE(WritePng(path.u8string(), width, height, rgba, &error)) << error;
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        expected.insert(expected.end(), &rgba[i], &rgba[i + 3]);
    }

    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (ReadPng(path.u8string(), &w, &h, &rgb, &error)) {
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(rgb, expected);
    } else {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes, EncodePngStored(width, height, expected)) << "read failed: " << error;
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(WritePng(path.u8string(), width, height, std::vector<uint8_t>(10), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace orv
