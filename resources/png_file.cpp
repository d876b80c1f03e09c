/*
 * Writes and reads PNG files through libpng's simplified png_image interface. WritePng checks the
 * size, copies the RGBA pixels into an RGB buffer and writes it in one call. ReadPng reads the
 * header first, refuses implausible dimensions, then asks libpng to convert whatever the file
 * holds into 8-bit RGB over a black background. Each failure path frees the png_image state and
 * reports libpng's own message when there is one.
 */
#include "resources/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace orv {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error) {
    // The size product is computed in size_t so that large dimensions do not overflow int before
    // the comparison.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "bad picture size";
        return false;
    }
    png_image image;
    // The simplified API expects a zeroed png_image with only the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Drop alpha: the saver's picture is opaque; a window shows no alpha either.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[i * 3 + 0] = rgba[i * 4 + 0];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    // A positive row stride of width * 3 means the rows are stored top-down.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
        if (error) *error = image.message[0] ? image.message : "cannot write " + path;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb,
             std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = image.message[0] ? image.message : "cannot read " + path;
        png_image_free(&image);
        return false;
    }
    // A picture of a sane size only: the file is data, and its header can claim anything.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        if (error) *error = "unlikely picture size";
        png_image_free(&image);
        return false;
    }
    // Setting the format after the header is read makes libpng convert any colour type and bit
    // depth to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const png_color black = {0, 0, 0};
    // A stride of 0 lets libpng derive the row length itself; black is the background that any
    // alpha is blended over.
    if (!png_image_finish_read(&image, &black, pixels.data(), 0, nullptr)) {
        if (error) *error = image.message[0] ? image.message : "cannot decode " + path;
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    *rgb = std::move(pixels);
    return true;
}

}  // namespace orv
