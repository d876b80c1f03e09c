// Pictures decoded by the operating system's own codecs, on platforms where the program uses
// them instead of libraries (Windows: the Windows Imaging Component). Plain data in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orv::platform {

// Told the size a picture's file declares, before anything is allocated for its pixels and
// before the codec sees the file. Returns the buffer the pixels go to, as large as the call that
// asks says, or null to refuse the picture, with the reason in `why`. This is where the caller
// applies its limits on picture sizes.
using PixelBufferFor =
    std::function<unsigned char*(uint32_t width, uint32_t height, std::string* why)>;

// Decodes a whole JPEG file held in memory to 8-bit RGB: width × 3 bytes a row, no padding,
// the bottom row of the picture first. Greyscale pictures are widened to RGB; CMYK and YCCK
// pictures are refused. The buffer is asked for once, width × 3 × height bytes. False with the
// reason in `why` when the bytes are not a JPEG picture the codec can decode (the buffer may
// then have been asked for and filled in part).
bool DecodeJpegRgb(const unsigned char* data, size_t size, const PixelBufferFor& buffer_for,
                   std::string* why);

// Reads a PNG file (`path` in UTF-8) as 8-bit RGBA, alpha not premultiplied: width × 4 bytes a
// row, no padding, the top row first. Every PNG colour type and depth is converted. The buffer
// is asked for once, width × 4 × height bytes. False with the reason in `why`.
bool ReadPngRgba(const std::string& path, const PixelBufferFor& buffer_for, std::string* why);

}  // namespace orv::platform
