// The settings dialog ("orvello /c") and its About box.
//
// ConfigDialog is the dialog's logic: what each control does to the settings, which controls
// are enabled, the labels, Restore Defaults and OK. It works on the controls through
// platform::DialogControls and never touches a widget, so tests drive it with controls of their
// own; the platform's dialog service shows the real widgets and forwards the user's actions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/dialog.h"
#include "platform/display.h"

namespace orv {

// The controls of the settings dialog, by id.
enum ConfigControl : int32_t {
    kIdOk = platform::kDialogOk,
    kIdCancel = platform::kDialogCancel,
    kIdModeList = 1000,
    kIdUseDesktop = 1001,
    kIdEnableMusic = 1003,
    kIdShowClock = 1004,
    kIdRestoreDefaults = 1006,
    kIdVisit = 1007,
    kIdAbout = 1008,
    kIdMouseExit = 1011,
    kIdVolumeLabel = 1017,
    kIdVolume = 1026,
    kIdShowFps = 1027,
    kIdVSync = 1028,
    kIdGamma = 1029,
    kIdGammaLabel = 1030,
    kIdDefGamma = 1032,
    kIdInvitation = 1035,
    kIdHours24 = 1049,
    kIdHours12 = 1054,
    kIdSpeed = 1057,
};

// The web page "Visit..." opens.
extern const char* const kWebSite;

// The size of the dialog's picture, in pixels: the scene's 4:3, larger than its frame at common
// font sizes (the frame scales it to fit).
constexpr int32_t kDialogPictureWidth = 480;
constexpr int32_t kDialogPictureHeight = 360;
// Its file in the data folder, made by the build from the demo scene.
constexpr const char* kDialogPictureFile = "dialog.png";

// "1024 x 768 32 bits".
std::string FormatDisplayMode(int32_t width, int32_t height, int32_t bits);

// The entries of the display-mode list, from the modes the display offers in its order:
// modes under 640 x 480 or 16 bits are left out, and a mode the same size and depth as the
// entry before it (another refresh rate) is not listed again.
std::vector<std::string> DisplayModeEntries(const std::vector<platform::DisplayMode>& modes);

// `picture` may be null or empty: the picture's place then stays empty.
platform::DialogTemplate ConfigDialogTemplate(const platform::Picture* picture);
platform::DialogTemplate AboutBoxTemplate();

class ConfigDialog final : public platform::DialogHandler {
  public:
    // What the dialog needs from outside: the display's modes and its current mode, and the
    // ways to save the settings and to open a web page. `save` returns false with a reason.
    struct Services {
        std::vector<platform::DisplayMode> modes;
        platform::DisplayMode desktop;
        std::function<bool(const Settings&, std::string* error)> save;
        std::function<void(const std::string& url)> openUrl;
        std::function<void(const std::string& text)> reportError;
    };

    // Edits `settings` in place, as the controls change.
    ConfigDialog(Settings& settings, Services services);

    void OnInit(platform::DialogControls& controls) override;
    void OnCommand(platform::DialogControls& controls, int32_t id) override;
    void OnSliderMoved(platform::DialogControls& controls, int32_t id, int32_t position) override;

    // Whether OK saved the settings (false after Cancel, or when saving failed).
    bool saved() const { return saved_; }
    // Whether OK was pressed and the settings could not be saved.
    bool saveFailed() const { return saveFailed_; }

  private:
    void SelectDesktopMode(platform::DialogControls& controls);
    void ShowVolume(platform::DialogControls& controls, uint32_t volume);
    void ShowBrightness(platform::DialogControls& controls, uint32_t gamma);
    void Accept(platform::DialogControls& controls);
    void RestoreDefaults(platform::DialogControls& controls);

    Settings& settings_;
    Services services_;
    std::vector<std::string> entries_;
    bool saved_ = false;
    bool saveFailed_ = false;
};

// The About box: OK (or closing it) closes it.
class AboutBox final : public platform::DialogHandler {
  public:
    void OnInit(platform::DialogControls&) override {}
    void OnCommand(platform::DialogControls& controls, int32_t id) override;
    void OnSliderMoved(platform::DialogControls&, int32_t, int32_t) override {}
};

// Runs the settings dialog on the current settings, above window `parent` when it is one (0:
// none). OK saves them to the user's settings file. Returns the process's exit status: 0, or 1
// when no dialog could be shown or the settings could not be saved.
int RunConfigDialog(platform::Display* display, uint64_t parent);

}  // namespace orv
