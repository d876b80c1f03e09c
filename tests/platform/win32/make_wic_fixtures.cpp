// Writes wic_fixtures.h: small JPEG files made with libjpeg-turbo, each with the pixels
// libjpeg-turbo decodes from it (the way the Linux build's decoder does: default settings, grey
// widened to RGB, rows bottom-up), and two small PNG files (RGB and RGBA, zlib-compressed), for
// the test of the Windows decoders. Run on Linux:
//   g++ -std=c++17 -O2 make_wic_fixtures.cpp -ljpeg -lz -o /tmp/make_wic_fixtures
//   /tmp/make_wic_fixtures > wic_fixtures.h
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace {

enum class Kind { kGrey, kColour, kCmyk, kYcck };

struct Plan {
    const char* name;
    int width, height;
    Kind kind;
    int h_sampling, v_sampling;  // of the luma component (colour only)
    bool progressive;
    bool decoded;  // false: the Linux decoder refuses it
};

// A picture like a photograph's: sharp edges in brightness (squares), colour that changes
// smoothly, as in most pictures; chroma subsampling keeps such pictures. Where the colour
// itself has sharp edges, decoders that upsample chroma differently differ by much more.
unsigned char Sample(int x, int y, int c) {
    const int edge = ((x / 6) + (y / 5)) % 2 == 0 ? 50 : 0;
    switch (c) {
        case 0: return static_cast<unsigned char>(60 + x * 2 + edge);
        case 1: return static_cast<unsigned char>(40 + y * 3 + edge);
        case 2: return static_cast<unsigned char>(150 - x - y + edge);
        default: return static_cast<unsigned char>((x * y) % 97 + 50);
    }
}

std::vector<unsigned char> Encode(const Plan& p) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = p.width;
    c.image_height = p.height;
    int comps = 3;
    switch (p.kind) {
        case Kind::kGrey: comps = 1; c.in_color_space = JCS_GRAYSCALE; break;
        case Kind::kColour: comps = 3; c.in_color_space = JCS_RGB; break;
        case Kind::kCmyk:
        case Kind::kYcck: comps = 4; c.in_color_space = JCS_CMYK; break;
    }
    c.input_components = comps;
    jpeg_set_defaults(&c);
    if (p.kind == Kind::kYcck) jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, 90, TRUE);
    if (p.kind == Kind::kColour) {
        c.comp_info[0].h_samp_factor = p.h_sampling;
        c.comp_info[0].v_samp_factor = p.v_sampling;
    }
    if (p.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(p.width) * comps);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < comps; ++k) row[x * comps + k] = Sample(x, y, comps == 1 ? 1 : k);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// libjpeg-turbo's RGB pixels of the file, bottom row first.
std::vector<unsigned char> Decode(const std::vector<unsigned char>& jpeg) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    const size_t row_bytes = size_t{d.output_width} * 3;
    std::vector<unsigned char> pixels(row_bytes * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = pixels.data() + (d.output_height - 1 - d.output_scanline) * row_bytes;
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return pixels;
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
    Put32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32(png, static_cast<uint32_t>(crc32(0, png.data() + start, png.size() - start)));
}

// An 8-bit PNG file (colour type 2: RGB, 6: RGBA) of `pixels`, rows top down, no filtering.
std::vector<unsigned char> Png(int width, int height, int channels,
                               const std::vector<unsigned char>& pixels) {
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, static_cast<unsigned char>(channels == 4 ? 6 : 2), 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    std::vector<unsigned char> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + y * width * channels,
                   pixels.begin() + (y + 1) * width * channels);
    }
    uLongf packed_size = compressBound(raw.size());
    std::vector<unsigned char> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), raw.size(), 9);
    packed.resize(packed_size);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

void Array(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::printf("const unsigned char %s[] = {", name.c_str());
    for (size_t i = 0; i < bytes.size(); ++i)
        std::printf("%s%u,", i % 24 == 0 ? "\n    " : "", bytes[i]);
    std::printf("\n};\n");
}

}  // namespace

int main() {
    const Plan plans[] = {
        {"grey", 37, 29, Kind::kGrey, 1, 1, false, true},
        {"ycc444", 40, 24, Kind::kColour, 1, 1, false, true},
        {"ycc420", 40, 32, Kind::kColour, 2, 2, false, true},
        {"ycc422_odd", 35, 21, Kind::kColour, 2, 1, false, true},
        {"progressive420", 33, 27, Kind::kColour, 2, 2, true, true},
        {"cmyk", 16, 8, Kind::kCmyk, 1, 1, false, false},
        {"ycck", 16, 8, Kind::kYcck, 1, 1, false, false},
    };
    std::printf(
        "// Generated by make_wic_fixtures.cpp (see README.md here); do not edit.\n"
        "#pragma once\n\n#include <cstddef>\n\nnamespace wic_fixtures {\n\n");
    for (const Plan& p : plans) {
        const std::vector<unsigned char> jpeg = Encode(p);
        Array(std::string(p.name) + "_jpeg", jpeg);
        if (p.decoded) Array(std::string(p.name) + "_rgb", Decode(jpeg));
    }
    std::printf(
        "\nstruct Fixture {\n    const char* name;\n    int width, height;\n"
        "    const unsigned char* jpeg;\n    size_t jpegSize;\n"
        "    const unsigned char* rgb;  // libjpeg-turbo's pixels, bottom row first; null: refused\n"
        "};\n\nconst Fixture kFixtures[] = {\n");
    for (const Plan& p : plans) {
        std::printf("    {\"%s\", %d, %d, %s_jpeg, sizeof %s_jpeg, %s%s},\n", p.name, p.width,
                    p.height, p.name, p.name, p.decoded ? p.name : "nullptr",
                    p.decoded ? "_rgb" : "");
    }
    std::printf("};\n\n");
    // PNG files: 5 × 3 pixels, RGBA with alpha 0, 128 and 255 (not premultiplied), and RGB.
    const int w = 5, h = 3;
    std::vector<unsigned char> rgba, rgb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char px[4] = {Sample(x * 9, y * 7, 0), Sample(x * 9, y * 7, 1),
                                         Sample(x * 9, y * 7, 2),
                                         static_cast<unsigned char>(x == 0 ? 0 : x == 1 ? 128 : 255)};
            rgba.insert(rgba.end(), px, px + 4);
            rgb.insert(rgb.end(), px, px + 3);
        }
    }
    Array("png_rgba", Png(w, h, 4, rgba));
    Array("png_rgba_pixels", rgba);
    Array("png_rgb", Png(w, h, 3, rgb));
    Array("png_rgb_pixels", rgb);
    std::printf("constexpr int kPngWidth = %d, kPngHeight = %d;\n", w, h);
    std::printf("\n}  // namespace wic_fixtures\n");
    return 0;
}
