#include "app/monitors.h"

#include <algorithm>
#include <limits>

namespace orv {
namespace {

int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

const DisplayReport* FindPrimary(const std::vector<DisplayReport>& displays) {
    for (const DisplayReport& d : displays) {
        if (d.primary && d.attached && !d.mirroring) return &d;
    }
    return nullptr;
}

}  // namespace

MonitorTable EnumerateMonitors(const std::vector<DisplayReport>& displays) {
    // The rectangles are measured from the primary display's corner. Taking only the primary to
    // (0, 0) and leaving the others where the platform put them would make them overlap the
    // primary whenever it is not the desktop's top-left display, which X11 allows.
    const DisplayReport* primary = FindPrimary(displays);
    const int64_t origin_x = primary ? primary->x : 0;
    const int64_t origin_y = primary ? primary->y : 0;

    MonitorTable table;
    for (size_t i = 0; i < displays.size() && table.count < kMaxMonitors; ++i) {
        const DisplayReport& d = displays[i];
        if (d.mirroring) continue;
        MonitorInfo& record = table.records[table.count++];
        if (!d.attached) continue;
        const int64_t left = d.x - origin_x;
        const int64_t top = d.y - origin_y;
        record.rect = {Saturate(left), Saturate(top), Saturate(left + d.width),
                       Saturate(top + d.height)};
        // No monitor covers an empty rectangle.
        if (d.width > 0 && d.height > 0) record.display = static_cast<int>(i);
    }
    return table;
}

}  // namespace orv
