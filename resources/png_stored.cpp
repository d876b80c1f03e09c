#include "resources/png_stored.h"

#include <cstring>

#include "resources/crc32.h"

namespace orv {
namespace {

// A stored deflate block holds at most this many bytes.
constexpr size_t kMaxStoredBlock = 65535;

void PutU32Big(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Appends a chunk: length, type, data, CRC-32 over type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    PutU32Big(out, static_cast<uint32_t>(size));
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    PutU32Big(out, Crc32(out.data() + type_at, 4 + size));
}

}  // namespace

uint32_t Adler32(const uint8_t* bytes, size_t size, uint32_t adler) {
    constexpr uint32_t kBase = 65521;
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    // 5552 bytes is the most that can be summed before the 32-bit sums may overflow.
    while (size > 0) {
        const size_t n = size < 5552 ? size : 5552;
        for (size_t i = 0; i < n; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= kBase;
        b %= kBase;
        bytes += n;
        size -= n;
    }
    return (b << 16) | a;
}

std::vector<uint8_t> EncodePngStored(int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0) return {};
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    if (rgb.size() / row_bytes < static_cast<size_t>(height)) return {};

    // The image data: every row starts with filter type 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve((row_bytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = rgb.data() + row_bytes * static_cast<size_t>(y);
        raw.insert(raw.end(), row, row + row_bytes);
    }

    // The zlib stream: header (deflate, 32 KiB window, no dictionary, check bits), stored blocks,
    // Adler-32 of the uncompressed bytes.
    std::vector<uint8_t> z;
    z.reserve(raw.size() + raw.size() / kMaxStoredBlock * 5 + 16);
    z.push_back(0x78);
    z.push_back(0x01);
    size_t at = 0;
    do {
        const size_t n = raw.size() - at < kMaxStoredBlock ? raw.size() - at : kMaxStoredBlock;
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored); the block is then byte-aligned
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    PutU32Big(z, Adler32(raw.data(), raw.size()));

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> png(kSignature, kSignature + sizeof kSignature);
    std::vector<uint8_t> header;
    PutU32Big(header, static_cast<uint32_t>(width));
    PutU32Big(header, static_cast<uint32_t>(height));
    // 8 bits a sample, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    const uint8_t rest[5] = {8, 2, 0, 0, 0};
    header.insert(header.end(), rest, rest + sizeof rest);
    PutChunk(png, "IHDR", header.data(), header.size());
    PutChunk(png, "IDAT", z.data(), z.size());
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace orv
