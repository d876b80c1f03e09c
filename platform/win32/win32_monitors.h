// The displays attached to the Windows desktop, as the display service lists them. Kept apart
// from win32_display.cpp so that both ways of finding them can be checked on one machine.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"

namespace orv::platform {

struct Win32Monitor {
    DisplayInfo info;    // rectangle relative to the primary display, primary first
    std::string device;  // the GDI device name ("\\.\DISPLAY1"), for the mode calls
};

enum class MonitorSource {
    // EnumDisplayMonitors and GetMonitorInfoA, looked up in user32 at run time (Windows 98 and
    // 2000 on); falls back to kDisplayDevices when user32 lacks them.
    kMonitorFunctions,
    // EnumDisplayDevicesA and the position in each device's current mode.
    kDisplayDevices,
};

// Never empty: when the system names no display, the screen's size from GetSystemMetrics is
// the one display.
std::vector<Win32Monitor> ListWin32Monitors(MonitorSource source = MonitorSource::kMonitorFunctions);

}  // namespace orv::platform
