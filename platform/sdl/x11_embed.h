// Windows of other programs on X: drawing into one with a GLX context of ours (the window of a
// screen-saver daemon, or the root window), and a child window inside one that shows a still
// picture (a settings panel's preview area). Each has an Xlib connection of its own; SDL, which
// has no say over windows it did not create, is not involved.
//
// No X11 type appears in this header, so the SDL side does not see Xlib's macros.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace orv::platform {

// See Display::OpenForeignWindow.
std::unique_ptr<Window> OpenX11ForeignWindow(uint64_t id, std::string* error);
// See Display::OpenPictureWindow.
std::unique_ptr<PictureWindow> OpenX11PictureWindow(uint64_t parent, const Picture& picture,
                                                    std::string* error);

}  // namespace orv::platform
