// PNG files without a compression library: the image data goes into zlib "stored" deflate
// blocks, so the file is as large as the pixels (plus a filter byte a row and a few headers) and
// every PNG reader accepts it. For builds that have no libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv {

// The Adler-32 checksum zlib streams end with.
uint32_t Adler32(const uint8_t* bytes, size_t size, uint32_t adler = 1);

// The bytes of an 8-bit RGB PNG file of `rgb` (width × height × 3 bytes, rows from the top down).
// Empty when the size is not positive or the pixels are too few.
std::vector<uint8_t> EncodePngStored(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace orv
