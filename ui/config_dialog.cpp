/*
 * Builds the settings dialog and its About box as control templates and drives them through a
 * handler that edits a Settings object in place. RunConfigDialog gathers the primary display's
 * modes, a save function bound to the user's settings store, a browser opener and an error
 * reporter into Services. It then runs ConfigDialog on the current settings. OnInit fills the mode
 * list and the controls from the settings, OnCommand and OnSliderMoved keep settings, labels and
 * enabled states in step, and Accept reads the mode list and the 12-hour button back before saving
 * and closing. The mode list's text is both shown and parsed, so FormatDisplayMode and the parse
 * in Accept must share kModeFormat.
 */
#include "ui/config_dialog.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/settings_store.h"
#include "app/startup.h"
#include "core/diagnostics.h"
#include "platform/process.h"

namespace orv {

const char* const kWebSite = ORVELLO_HOMEPAGE;

namespace {

using platform::ControlKind;
using platform::DialogControl;
using platform::DialogControls;
using platform::MakeControl;

// Id for controls the handler never addresses: group boxes, fixed labels and the picture.
constexpr int32_t kNoId = -1;
// How a display mode reads in the list; OK reads the chosen entry back with it.
constexpr const char* kModeFormat = "%d x %d %d bits";

// A slider control whose positions run from minimum to maximum inclusive.
DialogControl Slider(int32_t id, platform::DialogRect rect, int32_t minimum, int32_t maximum) {
    DialogControl c = MakeControl(id, ControlKind::kSlider, "", rect);
    c.minimum = minimum;
    c.maximum = maximum;
    return c;
}

// Position of the first entry equal to text, or -1 when none is; with an empty list every lookup
// gives -1.
int32_t EntryIndex(const std::vector<std::string>& entries, const std::string& text) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == text) return static_cast<int32_t>(i);
    }
    return -1;
}

// Turns a check box's setting over and shows it; returns the new value.
bool Flip(DialogControls& controls, int32_t id, bool& setting) {
    setting = !setting;
    controls.SetChecked(id, setting);
    return setting;
}

void Enable(DialogControls& controls, std::initializer_list<int32_t> ids, bool enabled) {
    for (int32_t id : ids) controls.SetEnabled(id, enabled);
}

// Negative positions read as 0, so the unsigned settings never wrap.
uint32_t Position(DialogControls& controls, int32_t id) {
    const int32_t position = controls.SliderPosition(id);
    return position < 0 ? 0u : static_cast<uint32_t>(position);
}

}  // namespace

// The buffer bounds the text: three ints of at most 11 characters each plus the fixed words come
// to 42 characters, well under 64.
std::string FormatDisplayMode(int32_t width, int32_t height, int32_t bits) {
    char text[64];
    std::snprintf(text, sizeof text, kModeFormat, width, height, bits);
    return text;
}

// Duplicates are compared only with the last mode kept, so a repeat that is not adjacent is listed
// again. For example, 800x600x32 at two refresh rates in a row gives one entry, but 800x600x32,
// 1024x768x32, 800x600x32 gives three. Filtered-out modes never become previous.
std::vector<std::string> DisplayModeEntries(const std::vector<platform::DisplayMode>& modes) {
    std::vector<std::string> entries;
    const platform::DisplayMode* previous = nullptr;
    for (const platform::DisplayMode& mode : modes) {
        if (mode.width < 640 || mode.height < 480 || mode.bitsPerPixel < 16) continue;
        const bool repeated = previous && previous->width == mode.width &&
                              previous->height == mode.height &&
                              previous->bitsPerPixel == mode.bitsPerPixel;
        previous = &mode;
        if (!repeated)
            entries.push_back(FormatDisplayMode(mode.width, mode.height, mode.bitsPerPixel));
    }
    return entries;
}

// Each control's rectangle follows the order given to MakeControl. Only the volume slider starts
// at 1; the speed and gamma sliders start at 0.
platform::DialogTemplate ConfigDialogTemplate(const platform::Picture* picture) {
    using K = ControlKind;
    platform::DialogTemplate t;
    t.title = "Orvello Configuration";
    t.width = 397;
    t.height = 244;
    t.controls = {
        MakeControl(kIdOk, K::kDefaultButton, "OK", {244, 225, 65, 14}),
        MakeControl(kIdCancel, K::kButton, "Cancel", {319, 225, 65, 14}),
        MakeControl(kNoId, K::kGroupBox, "Video Mode", {6, 2, 93, 68}),
        MakeControl(kIdModeList, K::kDropList, "", {12, 14, 82, 70}),
        MakeControl(kIdUseDesktop, K::kCheckBox, "Use Desktop Settings", {12, 31, 81, 9}),
        MakeControl(kIdVSync, K::kCheckBox, "VSync", {12, 45, 81, 9}),
        MakeControl(kNoId, K::kGroupBox, "Options", {105, 2, 102, 68}),
        MakeControl(kIdShowFps, K::kCheckBox, "Show FPS", {111, 17, 48, 9}),
        MakeControl(kIdMouseExit, K::kCheckBox, "Exit on Mouse move", {111, 31, 78, 9}),
        MakeControl(kIdShowClock, K::kCheckBox, "Show Time", {111, 45, 51, 9}),
        MakeControl(kIdHours12, K::kRadioButton, "12 Hrs", {124, 55, 37, 10}),
        MakeControl(kIdHours24, K::kRadioButton, "24 Hrs", {164, 55, 37, 10}),
        MakeControl(kNoId, K::kGroupBox, "Camera options", {6, 73, 201, 43}),
        MakeControl(kNoId, K::kLabel, "Camera Speed", {15, 92, 50, 8}),
        Slider(kIdSpeed, {72, 91, 128, 12}, 0, 100),
        MakeControl(kNoId, K::kGroupBox, "Gamma Control", {6, 119, 201, 43}),
        MakeControl(kIdGammaLabel, K::kLabel, "Brightness 100%", {12, 130, 57, 8}),
        Slider(kIdGamma, {72, 130, 128, 12}, 0, 100),
        MakeControl(kIdDefGamma, K::kCheckBox, "Use default gamma", {12, 144, 96, 10}),
        MakeControl(kNoId, K::kPicture, "", {213, 5, 177, 106}),
        MakeControl(kNoId, K::kGroupBox, "Sounds", {213, 119, 177, 43}),
        MakeControl(kIdVolumeLabel, K::kLabel, "Volume (100%)", {220, 130, 50, 8}),
        Slider(kIdVolume, {273, 130, 113, 12}, 1, 100),
        MakeControl(kIdEnableMusic, K::kCheckBox, "Enable Music", {220, 145, 85, 10}),
        MakeControl(kNoId, K::kGroupBox, "Products", {6, 165, 385, 25}),
        MakeControl(kIdInvitation, K::kLabel, "", {12, 176, 162, 8}),
        MakeControl(kIdVisit, K::kButton, "Visit...", {244, 173, 65, 12}),
        MakeControl(kIdAbout, K::kButton, "About...", {319, 173, 65, 12}),
        MakeControl(kIdRestoreDefaults, K::kButton, "Restore Defaults", {6, 225, 75, 14}),
    };
    // The picture pointer goes only to picture controls; it may be null.
    for (DialogControl& c : t.controls) {
        if (c.kind == K::kPicture) c.picture = picture;
    }
    return t;
}

platform::DialogTemplate AboutBoxTemplate() {
    using K = ControlKind;
    platform::DialogTemplate t;
    t.title = "About";
    t.width = 186;
    t.height = 102;
    t.controls = {
        MakeControl(kIdOk, K::kDefaultButton, "OK", {65, 85, 50, 14}),
        MakeControl(kNoId, K::kGroupBox, "", {5, 0, 175, 80}),
        MakeControl(kNoId, K::kCenteredLabel,
                    "Orvello " ORVELLO_VERSION "\n\nA ringed planet, its moons and the space "
                    "around them, seen from a camera that never lands.\n\nBy the Orvello "
                    "developers, Brandmoor",
                    {10, 10, 165, 65}),
    };
    return t;
}

// Services is taken by value and moved in, so the handler keeps its own modes and functions for
// its whole life.
ConfigDialog::ConfigDialog(Settings& settings, Services services)
    : settings_(settings), services_(std::move(services)) {}

// entries_ must be filled before any selection, since both SelectDesktopMode and EntryIndex look
// entries up in it. A stored mode the display does not offer gets index -1.
void ConfigDialog::OnInit(DialogControls& controls) {
    entries_ = DisplayModeEntries(services_.modes);
    for (const std::string& entry : entries_) controls.AddListEntry(kIdModeList, entry);
    if (settings_.useDesktop) {
        SelectDesktopMode(controls);
        controls.SetEnabled(kIdModeList, false);
    } else {
        const std::string stored = FormatDisplayMode(static_cast<int32_t>(settings_.width),
                                                     static_cast<int32_t>(settings_.height),
                                                     static_cast<int32_t>(settings_.depth));
        controls.SelectListEntry(kIdModeList, EntryIndex(entries_, stored));
    }

    controls.SetChecked(kIdUseDesktop, settings_.useDesktop);
    controls.SetChecked(kIdEnableMusic, settings_.enableMusic);
    controls.SetChecked(kIdDefGamma, settings_.defGamma);
    controls.SetChecked(kIdShowClock, settings_.showClock);
    controls.SetChecked(kIdShowFps, settings_.showFps);
    controls.SetChecked(kIdVSync, settings_.vsync);
    controls.SetChecked(kIdMouseExit, settings_.mouseExit);
    // Both radio buttons come from one flag, so exactly one of them starts checked.
    controls.SetChecked(kIdHours12, settings_.timeFormat12);
    controls.SetChecked(kIdHours24, !settings_.timeFormat12);

    // Each group is enabled from the same flag that checks its box, matching what OnCommand does
    // when the box is clicked.
    Enable(controls, {kIdVolume, kIdVolumeLabel}, settings_.enableMusic);
    Enable(controls, {kIdGamma, kIdGammaLabel}, !settings_.defGamma);
    Enable(controls, {kIdHours12, kIdHours24}, settings_.showClock);

    ShowVolume(controls, settings_.volume);
    ShowBrightness(controls, settings_.gamma);
    controls.SetText(kIdInvitation, "Find more scenes and news on our web site:");

    controls.SetSliderPosition(kIdVolume, static_cast<int32_t>(settings_.volume));
    controls.SetSliderPosition(kIdGamma, static_cast<int32_t>(settings_.gamma));
    controls.SetSliderPosition(kIdSpeed, static_cast<int32_t>(settings_.speed));
}

// Each check box keeps its setting and the check mark together through Flip; its return value, the
// new setting, drives the enabling of the dependent controls.
void ConfigDialog::OnCommand(DialogControls& controls, int32_t id) {
    switch (id) {
        case kIdOk:
            Accept(controls);
            break;
        case kIdCancel:
            controls.Close(kIdCancel);
            break;
        case kIdUseDesktop:
            // The list is disabled while the desktop mode is used. Turning it on snaps the
            // selection to the desktop mode; turning it off leaves that selection in place.
            controls.SetEnabled(kIdModeList, !Flip(controls, id, settings_.useDesktop));
            if (settings_.useDesktop) SelectDesktopMode(controls);
            break;
        case kIdEnableMusic:
            Enable(controls, {kIdVolume, kIdVolumeLabel},
                   Flip(controls, id, settings_.enableMusic));
            break;
        case kIdShowClock:
            Enable(controls, {kIdHours12, kIdHours24}, Flip(controls, id, settings_.showClock));
            break;
        case kIdMouseExit:
            Flip(controls, id, settings_.mouseExit);
            break;
        case kIdShowFps:
            Flip(controls, id, settings_.showFps);
            break;
        case kIdVSync:
            Flip(controls, id, settings_.vsync);
            break;
        case kIdDefGamma:
            // Either way the brightness goes back to 100 %: the display's own ramp, or the
            // neutral point of ours.
            Flip(controls, id, settings_.defGamma);
            settings_.gamma = kNeutralGamma;
            controls.SetSliderPosition(kIdGamma, static_cast<int32_t>(kNeutralGamma));
            ShowBrightness(controls, kNeutralGamma);
            Enable(controls, {kIdGamma, kIdGammaLabel}, !settings_.defGamma);
            break;
        case kIdRestoreDefaults:
            RestoreDefaults(controls);
            break;
        case kIdVisit:
            if (services_.openUrl) services_.openUrl(kWebSite);
            break;
        case kIdAbout: {
            AboutBox about;
            controls.RunChild(AboutBoxTemplate(), about);
            break;
        }
        default:
            // The mode list and the 12/24-hour buttons are read when OK is pressed.
            break;
    }
}

// Every way of moving a slider changes its setting and label at once, so what the dialog shows
// when OK is pressed is what gets saved. All three sliders are read, as any of them may have
// moved since the last notice.
void ConfigDialog::OnSliderMoved(DialogControls& controls, int32_t, int32_t) {
    // All three sliders are read on every notice, whichever one moved.
    settings_.volume = Position(controls, kIdVolume);
    ShowVolume(controls, settings_.volume);
    settings_.gamma = Position(controls, kIdGamma);
    ShowBrightness(controls, settings_.gamma);
    settings_.speed = Position(controls, kIdSpeed);
}

// If the desktop mode is not among the entries, for example when no modes were found, the index
// passed is -1.
void ConfigDialog::SelectDesktopMode(DialogControls& controls) {
    const platform::DisplayMode& d = services_.desktop;
    controls.SelectListEntry(
        kIdModeList, EntryIndex(entries_, FormatDisplayMode(d.width, d.height, d.bitsPerPixel)));
}

void ConfigDialog::ShowVolume(DialogControls& controls, uint32_t volume) {
    char text[48];
    std::snprintf(text, sizeof text, "Volume (%u%%)", volume);
    controls.SetText(kIdVolumeLabel, text);
}

// The label shows gamma plus 50, so slider positions 0 to 100 read as 50% to 150%; position 50
// reads "Brightness (100%)".
void ConfigDialog::ShowBrightness(DialogControls& controls, uint32_t gamma) {
    char text[48];
    std::snprintf(text, sizeof text, "Brightness (%u%%)", gamma + 50);
    controls.SetText(kIdGammaLabel, text);
}

// The mode is parsed back from the chosen entry's text, so "1024 x 768 32 bits" gives 1024, 768
// and 32. The settings change only when all three numbers are read.
void ConfigDialog::Accept(DialogControls& controls) {
    // With no entry chosen (the stored mode is not one the display offers) the mode stays as
    // stored; everything else is still saved.
    const int32_t chosen = controls.SelectedListEntry(kIdModeList);
    if (chosen >= 0) {
        int width = 0, height = 0, bits = 0;
        const std::string entry = controls.ListEntryText(kIdModeList, chosen);
        if (std::sscanf(entry.c_str(), kModeFormat, &width, &height, &bits) == 3) {
            settings_.width = static_cast<uint32_t>(width);
            settings_.height = static_cast<uint32_t>(height);
            settings_.depth = static_cast<uint32_t>(bits);
        }
    }
    // The time format is taken from the radio button here, not when it is clicked.
    settings_.timeFormat12 = controls.Checked(kIdHours12);

    std::string error;
    // A missing save function counts as a failed save: saved_ is false, saveFailed_ true, and the
    // reported reason is empty.
    saved_ = services_.save && services_.save(settings_, &error);
    saveFailed_ = !saved_;
    if (saveFailed_ && services_.reportError) {
        services_.reportError("The settings could not be saved: " + error);
    }
    // The dialog closes with OK even when saving failed; RunConfigDialog learns of the failure
    // through saveFailed().
    controls.Close(kIdOk);
}

void ConfigDialog::RestoreDefaults(DialogControls& controls) {
    // The values come from the settings table; the controls then follow them in a fixed order.
    // The display mode changes only when OK reads the list.
    RestoreDialogDefaults(&settings_);
    // OnSliderMoved rewrites settings_.volume and gamma from the sliders, so the restored values
    // are kept in locals before any control is touched.
    const int32_t volume = static_cast<int32_t>(settings_.volume);
    const int32_t gamma = static_cast<int32_t>(settings_.gamma);

    // The desktop mode is selected whatever useDesktop now holds; the list stays enabled only when
    // it is off.
    SelectDesktopMode(controls);
    controls.SetEnabled(kIdModeList, !settings_.useDesktop);
    controls.SetChecked(kIdUseDesktop, settings_.useDesktop);

    controls.SetChecked(kIdEnableMusic, settings_.enableMusic);
    Enable(controls, {kIdVolume, kIdVolumeLabel}, settings_.enableMusic);
    ShowVolume(controls, settings_.volume);
    ShowBrightness(controls, settings_.gamma);

    controls.SetChecked(kIdShowClock, settings_.showClock);
    Enable(controls, {kIdHours12, kIdHours24}, settings_.showClock);

    controls.SetChecked(kIdShowFps, settings_.showFps);
    controls.SetChecked(kIdVSync, settings_.vsync);
    controls.SetChecked(kIdMouseExit, settings_.mouseExit);

    controls.SetSliderPosition(kIdVolume, volume);
    controls.SetSliderPosition(kIdGamma, gamma);

    controls.SetChecked(kIdDefGamma, settings_.defGamma);
    Enable(controls, {kIdGamma, kIdGammaLabel}, !settings_.defGamma);
}

// Cancel, such as closing the box, closes it with its own id, just as OK does.
void AboutBox::OnCommand(DialogControls& controls, int32_t id) {
    if (id == kIdOk || id == kIdCancel) controls.Close(id);
}

// Modes come only from the primary display. With no display, or none marked primary, the mode list
// is empty and the desktop mode is left default-constructed.
int RunConfigDialog(platform::Display* display, uint64_t parent) {
    ConfigDialog::Services services;
    if (display) {
        const std::vector<platform::DisplayInfo> displays = display->Displays();
        for (size_t i = 0; i < displays.size(); ++i) {
            if (!displays[i].primary) continue;
            services.desktop = displays[i].mode;
            services.modes = display->Modes(i);
            break;
        }
    }
    // The save lambda holds store by reference, which is sound because the dialog runs and
    // finishes within this function while store is alive.
    const std::unique_ptr<platform::SettingsStore> store = UserSettingsStore();
    services.save = [&store](const Settings& s, std::string* error) {
        return SaveSettings(*store, s, error);
    };
    services.openUrl = [](const std::string& url) {
        if (!platform::OpenInBrowser(url))
            ReportError("cannot open %s: no web browser could be started", url.c_str());
    };
    // Message dialogs are switched on only around this alert and off again afterwards.
    services.reportError = [](const std::string& text) {
        platform::UseDialogsForMessages(true);
        Alert(text.c_str(), "Orvello");
        platform::UseDialogsForMessages(false);
    };

    platform::Picture picture;
    // The result is not checked; a picture that failed to load stays empty, and its place in the
    // dialog then stays empty.
    ReadDataPicture(kDialogPictureFile, &picture);
    // The dialog edits the object CurrentSettings() returns, so the edits persist past the dialog
    // even when they are not saved.
    ConfigDialog dialog(CurrentSettings(), services);
    std::string error;
    const platform::DialogTemplate layout = ConfigDialogTemplate(&picture);
    if (platform::RunDialog(layout, dialog, parent, &error) < 0) {
        ReportError("cannot show the settings dialog: %s\n  The settings are kept in %s",
                    error.c_str(), store->Location().c_str());
        return 1;
    }
    // Cancel, and OK with a successful save, both give 0.
    return dialog.saveFailed() ? 1 : 0;
}

}  // namespace orv
