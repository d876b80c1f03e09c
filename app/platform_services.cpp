/*
 * Fills the engine's services table with this platform's parts: file stamps, the confined job
 * runner, the report channel, loading progress and, on Windows, JPEG and PNG decoding through the
 * operating system's codecs. Each decoder passes the codec a callback that checks the picture's
 * size and allocates the pixel buffer before any pixel is written, so a refused size allocates
 * nothing. ConnectConfinedUnpacker starts from the table already installed and replaces only the
 * confined runner. ConnectPlatformServices starts from a default table.
 */
#include "app/platform_services.h"

#include "app/confined_helper.h"
#include "app/loading_screen.h"
#include "core/diagnostics.h"
#include "core/services.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "resources/confined_job.h"
#include "resources/file_stamp.h"

#ifdef _WIN32
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "resources/image_limits.h"
#include "resources/jpeg_decoder.h"
#endif

namespace orv {
namespace {

// Copies the platform's stamp field by field, the inode becoming the stamp's identity; on failure
// `stamp` is left as it was.
bool StampWithPlatform(const std::string& path, FileStamp* stamp) {
    platform::FileStamp s;
    if (!platform::StampFile(path, &s)) return false;
    stamp->size = s.size;
    stamp->mtime_ns = s.mtime_ns;
    stamp->identity = s.inode;
    return true;
}

#ifdef _WIN32
// Pictures through the operating system's codecs (platform/image_codec.h): the build has no
// libjpeg or libpng. The size checks are the ones the Linux decoders apply.

bool DecodeJpegWithPlatform(const MemFile& file, DecodedImage& image, std::string* why) {
    unsigned char* pixels = nullptr;  // malloc'ed, as DecodedImage frees it
    uint32_t width = 0, height = 0;
    const bool decoded = platform::DecodeJpegRgb(
        file.data(), file.size(),
        [&](uint32_t w, uint32_t h, std::string* refusal) -> unsigned char* {
            char text[kImageSizeWhySize];
            if (!ImageSizeFits(w, h, text, sizeof text)) {
                *refusal = text;
                return nullptr;
            }
            // The row width is computed in size_t, so 3 * w cannot wrap 32 bits; ImageSizeFits has
            // already bounded both sides, and calloc leaves the buffer zero-filled.
            pixels = static_cast<unsigned char*>(std::calloc(size_t{w} * 3, h));
            if (!pixels) *refusal = "out of memory";
            width = w;
            height = h;
            return pixels;
        },
        why);
    // The buffer is handed to `image` before the result is checked, so DecodedImage frees it when
    // decoding failed part-way; it is still null when the callback refused the size.
    image.pixels.reset(pixels);
    if (!decoded) return false;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // Three bytes per pixel with rows packed: a 640-wide picture has 1920-byte rows.
    image.rowBytes = image.width * 3;
    return true;
}

// The program's own pictures (preview, dialog); the same bound on their sides as with libpng.
constexpr uint32_t kMaxPngSide = 16384;

bool ReadPngWithPlatform(const std::string& path, int* width, int* height,
                         std::vector<uint8_t>* rgb, std::string* error) {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    const bool read = platform::ReadPngRgba(
        path,
        [&](uint32_t pw, uint32_t ph, std::string* refusal) -> unsigned char* {
            // Each side is checked on its own, so 16384 by 16384 passes and takes 16384 * 16384 *
            // 4 bytes, 1 GiB of RGBA.
            if (pw > kMaxPngSide || ph > kMaxPngSide) {
                *refusal = "unlikely picture size";
                return nullptr;
            }
            w = pw;
            h = ph;
            rgba.assign(size_t{pw} * ph * 4, 0);
            return rgba.data();
        },
        error);
    if (!read) return false;
    // Alpha dropped over black, as ReadPng does with libpng.
    rgb->resize(size_t{w} * h * 3);
    // Each channel is scaled by alpha with rounding: 200 at alpha 128 gives (200 * 128 + 127) /
    // 255 = 100; alpha 255 keeps the channel, alpha 0 gives black.
    for (size_t i = 0, n = size_t{w} * h; i < n; ++i) {
        const unsigned a = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            (*rgb)[i * 3 + c] = static_cast<uint8_t>((rgba[i * 4 + c] * a + 127) / 255);
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
#endif

// The caption of an error's message box; an alert brings its own.
constexpr const char* kErrorCaption = "Orvello";

}  // namespace

// Every report is written as a line first; only alerts and errors also open a dialog, an alert
// under its own caption and an error under the program's. Notices and warnings stop at the line.
void TellUser(const Report& report) {
    platform::WriteMessageLine(ReportLine(report).c_str());
    switch (report.kind) {
        case ReportKind::kAlert:
            platform::ShowMessageDialog(report.text, report.caption);
            break;
        case ReportKind::kError:
            platform::ShowMessageDialog(report.text, kErrorCaption);
            break;
        case ReportKind::kNotice:
        case ReportKind::kWarning:
            break;
    }
}

// Reads the table already installed, so everything else that was connected stays as it was.
void ConnectConfinedUnpacker() {
    Services services = EngineServices();
    services.runConfined = RunConfinedJobInHelper;
    InstallServices(services);
}

// Services not set here keep the defaults of a new table; the image decoders are set only on
// Windows.
void ConnectPlatformServices() {
    Services services;
    services.stampFile = StampWithPlatform;
    services.runConfined = RunConfinedJobInHelper;
    services.report = TellUser;
    services.loadProgress = ShowLoadingProgress;
#ifdef _WIN32
    services.decodeJpeg = DecodeJpegWithPlatform;
    services.readPng = ReadPngWithPlatform;
#endif
    InstallServices(services);
}

}  // namespace orv
