// A platform::Picture made ready for GDI once (a top-down DIB of 24-bit BGR rows, each padded to
// four bytes) and drawn as often as it is painted, filling an area keeping its proportions
// (FitPicture, platform/display.h). The dialog's picture control and the preview window use it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace orv::platform {

class FittedPicture {
  public:
    FittedPicture() = default;
    // Rows shorter than the picture's size says are drawn black where their bytes are missing.
    explicit FittedPicture(const Picture& picture);

    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // Draws the picture centred in `area` of `dc`, scaled to fill it keeping its proportions;
    // what is left of the area is not painted (the caller's background shows there).
    void Draw(HDC dc, const RECT& area) const;

  private:
    int32_t width_ = 0, height_ = 0;
    std::vector<uint8_t> bgr_;
};

}  // namespace orv::platform
