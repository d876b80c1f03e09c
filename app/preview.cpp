#include "app/preview.h"

#include <memory>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "core/diagnostics.h"
#include "platform/process.h"

namespace orv {
namespace {

// The picture is made by the build from the demo scene and lies beside its data.sdd.
platform::Picture LoadPreviewPicture() {
    platform::Picture picture;
    if (!ReadDataPicture(kPreviewPictureFile, &picture)) {
        ReportError("no %s in the data folder; the preview stays black", kPreviewPictureFile);
    }
    return picture;
}

}  // namespace

int RunPreview(const SaverApp& app, platform::Display* display) {
    const platform::Picture picture = LoadPreviewPicture();
    std::unique_ptr<platform::PictureWindow> window;
    std::string error = display ? "no parent window number" : "no display";
    if (display && app.parentWindow > 0) {
        window = display->OpenPictureWindow(static_cast<uint64_t>(app.parentWindow), picture,
                                            &error);
    }
    if (!window) {
        ReportError("preview: %s", error.c_str());
        // A dialog as well, where there is a display to show it on: the panel's user sees it.
        platform::UseDialogsForMessages(display != nullptr);
        Alert("Cannot creat window!", "ERROR");
        platform::UseDialogsForMessages(false);
        return 1;
    }
    platform::CatchStopSignals();
    while (!platform::StopRequested() && window->Wait(0.25)) {
    }
    return 0;
}

}  // namespace orv
