/*
 * Checks decoded image sizes against a pixel bound that can be changed while the program runs, and
 * against the texel budget of the scene load in progress. ImageSizeFits adds a readable reason for
 * the warning.
 */
#include "resources/image_limits.h"

#include <cstdio>

#include "resources/load_limits.h"

namespace orv {
namespace {
uint64_t g_max_pixels = kDefaultMaxImagePixels;
}

uint64_t MaxImagePixels() {
    return g_max_pixels;
}
void SetMaxImagePixels(uint64_t pixels) {
    g_max_pixels = pixels;
}

bool ImageSizeAcceptable(uint64_t width, uint64_t height) {
    // The side checks come first, and && stops at the first false one. So the product is only
    // formed when each side is at most 16384, which keeps it at most 2^28, far below overflow.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= g_max_pixels;
}

bool ImageSizeFits(uint64_t width, uint64_t height, char* why, size_t why_size) {
    const auto w = static_cast<unsigned long long>(width);
    const auto h = static_cast<unsigned long long>(height);
    if (!ImageSizeAcceptable(width, height)) {
        std::snprintf(why, why_size,
                      "image size %llux%llu (each side may be 1 to %u pixels, and the picture at "
                      "most %llu pixels)",
                      w, h, kMaxImageSide, static_cast<unsigned long long>(g_max_pixels));
        return false;
    }
    // This check only reads what the budget has left and takes nothing, so a picture that passes
    // here has not yet been counted against the scene.
    const LoadBudget* budget = ActiveLoadBudget();
    if (budget && width * height > budget->TexelsLeft()) {
        std::snprintf(why, why_size,
                      "image size %llux%llu: the scene's textures would pass the %llu texels one "
                      "scene may hold (%llu used so far)",
                      w, h, static_cast<unsigned long long>(budget->limits().texels),
                      static_cast<unsigned long long>(budget->texelsUsed()));
        return false;
    }
    return true;
}

}  // namespace orv
