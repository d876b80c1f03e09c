/*
 * Converts an RGB `Picture` once into a padded, top-down 24-bit BGR buffer that GDI can take
 * directly. Each `Draw` then stretches that buffer into the place `FitPicture` computes for the
 * target area. A picture with no width or height is never drawn.
 */
#include "platform/win32/fitted_picture.h"

#include <algorithm>

namespace orv::platform {

FittedPicture::FittedPicture(const Picture& picture)
    : width_(std::max(picture.width, 0)), height_(std::max(picture.height, 0)) {
    // GDI wants each DIB row to start on a four-byte boundary. For example, width 5 gives 15
    // bytes, plus 3 is 18, and masking off the low two bits gives a stride of 16.
    const size_t stride = (static_cast<size_t>(width_) * 3 + 3) & ~size_t{3};
    bgr_.assign(stride * static_cast<size_t>(height_), 0);
    const size_t have = picture.rgb.size();
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const size_t from = (static_cast<size_t>(y) * width_ + x) * 3;
            // Skips a pixel whose third source byte lies past the end of `rgb`; that pixel keeps
            // the zero (black) written by `assign`.
            if (from + 2 >= have) continue;
            uint8_t* to = &bgr_[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
            // Writes the bytes in reverse order, because a `BI_RGB` DIB stores blue first.
            to[0] = picture.rgb[from + 2];
            to[1] = picture.rgb[from + 1];
            to[2] = picture.rgb[from];
        }
    }
}

void FittedPicture::Draw(HDC dc, const RECT& area) const {
    if (empty()) return;
    const PicturePlace place =
        FitPicture(width_, height_, area.right - area.left, area.bottom - area.top);
    if (place.width <= 0 || place.height <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // rows from the top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // HALFTONE averages the pixels a shrunk picture drops, as the Linux side's bilinear scaling
    // does; it needs the brush origin set after it.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, area.left + place.x, area.top + place.y, place.width, place.height, 0, 0,
                  width_, height_, bgr_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace orv::platform
