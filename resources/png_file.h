// Writing and reading pictures as PNG files (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// Writes RGBA pixels (rows from the top down) as an 8-bit RGB PNG. False with `error` set when
// the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error);

// Reads a PNG file of any kind as 8-bit RGB pixels (rows from the top down; alpha dropped over
// black). False with `error` set when the file is missing or not a PNG it can decode.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb,
             std::string* error);

}  // namespace orv
