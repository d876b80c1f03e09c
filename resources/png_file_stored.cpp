// PNG files where the build has no libpng (Windows): written by our own encoder with stored
// deflate blocks. Reading PNG files is the platform's part there (the Windows Imaging Component),
// through the reader the program installs in the services table (core/services.h); without one
// ReadPng refuses.
#include <filesystem>
#include <fstream>

#include "core/services.h"
#include "resources/png_file.h"
#include "resources/png_stored.h"

namespace orv {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "bad picture size";
        return false;
    }
    // Drop alpha: the saver's picture is opaque; a window shows no alpha either.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[i * 3 + 0] = rgba[i * 4 + 0];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    const std::vector<uint8_t> png = EncodePngStored(width, height, rgb);
    // The path is UTF-8: a narrow path would be read in the ANSI code page on Windows.
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
    }
    if (out) out.close();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb,
             std::string* error) {
    if (const auto read = EngineServices().readPng) {
        std::string why;
        if (read(path, width, height, rgb, &why)) return true;
        if (error) *error = why;
        return false;
    }
    if (error) *error = "cannot read " + path + ": this build has no PNG reader";
    return false;
}

}  // namespace orv
