// The preview: the little still picture a settings panel shows of the saver, in a child window
// of the panel's preview area.
#pragma once

#include <string>

#include "app/command_line.h"
#include "platform/display.h"

namespace orv {

// The file of the preview picture in a data folder.
constexpr const char* kPreviewPictureFile = "preview.png";

// Shows the picture ("preview.png" of the data folder, else of the data that comes with the
// program; black when neither can be read) in a child window covering window app.parentWindow,
// scaled to fill it keeping its proportions (black bars where they differ), until that window
// goes away or a stop signal comes. When there is no such window (0, or an id that names none),
// reports "Cannot creat window!" with caption "ERROR". `display` may be null (no X server): the
// same report. Returns the exit status: 0 after a normal end, 1 when the window could not be
// made.
int RunPreview(const SaverApp& app, platform::Display* display);

}  // namespace orv
