// The monitor table: one record per display, made once at start-up from the displays the
// platform reports. The saver puts its scene on the primary display and a black window on every
// other display that has a monitor.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orv {

// One display as the platform reports it, in the platform's order.
struct DisplayReport {
    int32_t x = 0;  // top-left corner on the desktop
    int32_t y = 0;
    int32_t width = 0;  // size of the current display mode, pixels
    int32_t height = 0;
    bool primary = false;
    bool attached = true;    // part of the desktop
    bool mirroring = false;  // a mirroring driver: shows another display's picture, not its own
};

struct MonitorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const MonitorRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct MonitorInfo {
    // Index into the reported display list of the display this record shows on; -1 when it has
    // no monitor (not attached to the desktop, or an empty mode). Such records take no part in
    // the saver.
    int display = -1;
    // The display's part of the desktop, relative to the primary display's top-left corner, so
    // the primary display's rectangle always starts at (0, 0). All zero without a monitor.
    MonitorRect rect;

    bool HasMonitor() const { return display >= 0; }
};

constexpr uint32_t kMaxMonitors = 9;

struct MonitorTable {
    std::array<MonitorInfo, kMaxMonitors> records{};
    uint32_t count = 0;  // valid records, 0 to kMaxMonitors
};

// Builds the table from the reported displays, in their order: mirroring drivers get no record,
// displays not attached to the desktop get a record without a monitor, and only the first
// kMaxMonitors records are kept.
MonitorTable EnumerateMonitors(const std::vector<DisplayReport>& displays);

}  // namespace orv
