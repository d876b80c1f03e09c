/*
 * Chooses a JPEG decoder, preferring the one in the services table over the built-in one, and
 * turns a failure into the alert and warning the loaders expect. DecodeJpeg first opens the entry
 * through the installed source.
 */
#include "resources/jpeg_decoder.h"

#include <string>

#include "core/diagnostics.h"
#include "core/services.h"
#include "resources/image_source.h"

namespace orv {

bool DecodeJpegFile(const MemFile& file, DecodedImage& image) {
    image = DecodedImage{};
    const JpegDecodeFunction installed = EngineServices().decodeJpeg;
    const JpegDecodeFunction decode = installed ? installed : BuiltInJpegDecoder();
    if (!decode) {
        AlertPictureRefused("JPG", file.name());
        Warn(file.name(), 0, "JPEG image not decoded: this program has no JPEG decoder");
        return false;
    }
    std::string why;
    if (!decode(file, image, &why)) {
        // The decoder may have filled part of `image` before failing. Clearing it keeps the rule
        // that a false return leaves an empty image.
        image = DecodedImage{};
        AlertPictureRefused("JPG", file.name());
        Warn(file.name(), 0, "JPEG image not decoded: %s", why.c_str());
        return false;
    }
    return true;
}

bool DecodeJpeg(const char* entry_name, DecodedImage& image) {
    image = DecodedImage{};
    MemFile file;
    if (!OpenImageEntry(file, entry_name)) {
        AlertEntryUnreadable("JPG", entry_name);
        Warn(entry_name, 0, "cannot open JPEG image");
        return false;
    }
    return DecodeJpegFile(file, image);
}

}  // namespace orv
