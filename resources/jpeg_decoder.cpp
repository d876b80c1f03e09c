#include "resources/jpeg_decoder.h"

#include <string>

#include "core/diagnostics.h"
#include "resources/image_source.h"

namespace orv {
namespace {
JpegDecodeFunction g_decode = nullptr;
}

void SetJpegDecodeFunction(JpegDecodeFunction decode) { g_decode = decode; }

bool DecodeJpegFile(const MemFile& file, DecodedImage& image) {
    image = DecodedImage{};
    const JpegDecodeFunction decode = g_decode ? g_decode : BuiltInJpegDecoder();
    if (!decode) {
        Warn(file.name(), 0, "JPEG image not decoded: this program has no JPEG decoder");
        return false;
    }
    std::string why;
    if (!decode(file, image, &why)) {
        image = DecodedImage{};
        Warn(file.name(), 0, "JPEG image not decoded: %s", why.c_str());
        return false;
    }
    return true;
}

bool DecodeJpeg(const char* entry_name, DecodedImage& image) {
    image = DecodedImage{};
    MemFile file;
    if (!OpenImageEntry(file, entry_name)) {
        const std::string text = std::string("ARCH:Can't load JPG file: ") + entry_name;
        Alert(text.c_str(), "Error");
        Warn(entry_name, 0, "cannot open JPEG image");
        return false;
    }
    return DecodeJpegFile(file, image);
}

}  // namespace orv
