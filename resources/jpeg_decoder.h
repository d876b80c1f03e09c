// JPEG images, decoded straight from the entry in memory: by the decoder the program installs
// (the operating system's, where it has one), else by the built-in one (libjpeg's 6b interface,
// where the build has libjpeg).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "resources/memfile.h"

namespace orv {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

struct DecodedImage {
    int rowBytes = 0;  // width × 3
    int width = 0;
    int height = 0;
    // R, G, B bytes, rowBytes × height; the first row in memory is the bottom row of the
    // picture, so that the picture's top lands at texture coordinate t = 1.
    std::unique_ptr<unsigned char[], FreeDeleter> pixels;
};

// A decoder of a whole JPEG file (`file.name()` for its warnings) to `image` as described above.
// It refuses CMYK and YCCK pictures and those ImageSizeFits refuses; on failure it sets `why`.
using JpegDecodeFunction = bool (*)(const MemFile& file, DecodedImage& image, std::string* why);

// The decoder built into this build (libjpeg), or null where there is none: JPEG entries are
// then refused with a warning naming them unless the program installs a decoder in the services
// table (core/services.h).
JpegDecodeFunction BuiltInJpegDecoder();

// Decodes the archive entry `entry_name` to RGB. Greyscale pictures are widened to RGB; CMYK
// and YCCK pictures are refused. A picture that cannot be loaded alerts the user and gives a
// warning naming the entry with the cause (resources/image_source.h): the alert is
// "ARCH:Can't load JPG file: ENTRY" when the entry cannot be opened, else
// "Can't load JPG file: ENTRY" (caption "Error"). A picture decoded in part (data cut inside
// the scan) loads, with a warning for the decoder's first complaint.
bool DecodeJpeg(const char* entry_name, DecodedImage& image);

// Decodes an entry that is already open (the file's name is used in the alert and warning).
bool DecodeJpegFile(const MemFile& file, DecodedImage& image);

}  // namespace orv
