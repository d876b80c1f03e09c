// The process-wide settings record. Values start at the defaults a fresh installation offers
// (app/settings_table.h); the settings store of the saver overwrites them from the user's saved
// settings. Width and Height start at 1024 x 768 until a display mode or a headless size
// replaces them.
#pragma once

#include <cstdint>

namespace orv {

struct Settings {
    Settings();  // every field at its default in the settings table

    bool showClock;
    bool timeFormat12;  // 1: 12-hour clock, 0: 24-hour clock
    bool enableMusic;
    bool useDesktop;
    bool defGamma;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t volume;
    uint32_t gamma;
    uint32_t speed;
    bool showFps;
    bool vsync;
    bool mouseExit;
    char path[256];
};

Settings& CurrentSettings();

}  // namespace orv
