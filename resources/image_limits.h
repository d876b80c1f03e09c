// Bounds on decoded image sizes. Image headers come from untrusted archives: a forged width and
// height must be refused before anything is allocated for them. Besides the bound on one picture,
// a scene load bounds the texels of all its textures together (LoadLimits::texels).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// Largest side accepted, in pixels (far beyond any texture the renderer can use well).
constexpr uint32_t kMaxImageSide = 16384;
// Default bound on width × height: 8192 × 8192.
constexpr uint64_t kDefaultMaxImagePixels = 8192ull * 8192ull;

// The current bound on width × height. Fuzzers lower it to keep each run fast.
uint64_t MaxImagePixels();
void SetMaxImagePixels(uint64_t pixels);

// True when an image of this size may be decoded: both sides non-zero, each side within
// kMaxImageSide and the pixel count within MaxImagePixels().
bool ImageSizeAcceptable(uint64_t width, uint64_t height);

// True when an image of this size may be decoded now: it is acceptable on its own and its texels
// fit in what the scene load in progress has left (see load_limits.h). Otherwise false with the
// reason in `why` (`why_size` bytes, kImageSizeWhySize is enough), for a warning. Plain
// characters, so that the JPEG decoder may keep them across its error jumps.
constexpr size_t kImageSizeWhySize = 200;
bool ImageSizeFits(uint64_t width, uint64_t height, char* why, size_t why_size);

}  // namespace orv
