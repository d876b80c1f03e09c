// The settings dialog as a user meets it: "orvello /c" on a private X server, used with the
// mouse and the keyboard. OK writes the settings file; Cancel, Escape and closing the window
// write nothing; the About box opens and closes; Visit... hands the web page to xdg-open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/xvfb.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Orvello Configuration";
// The dialog's size in dialog units; the window's pixel size over these gives the scale.
constexpr double kUnitsWide = 397, kUnitsHigh = 244;

// A control's rectangle in dialog units.
struct Units {
    double x, y, width, height;
};
// Where the tests point: the check boxes at their box (the left end), the others at the middle.
constexpr Units kShowFps{111, 17, 48, 9};
constexpr Units kEnableMusic{220, 145, 85, 10};
constexpr Units kSpeedSlider{72, 91, 128, 12};
constexpr Units kVolumeSlider{273, 130, 113, 12};
constexpr Units kOk{244, 225, 65, 14};
constexpr Units kCancel{319, 225, 65, 14};
constexpr Units kAbout{319, 173, 65, 12};
constexpr Units kVisit{244, 173, 65, 12};
constexpr Units kPicture{213, 5, 177, 106};
// A stretch of the dialog's bare background, between the groups and the buttons.
constexpr Units kBare{20, 205, 150, 12};

class ConfigDialog : public ::testing::Test {
  public:
    void SetUp() override {
        StartXvfbOrSkip(server_, {{1024, 768}});
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        home_ = fs::path(testing::TempDir()) / (std::string("dialog_") + info->name());
        fs::remove_all(home_);
        fs::create_directories(home_ / "config");
        fs::create_directories(home_ / "bin");
        // A stand-in for the desktop's xdg-open: writes down what it was asked to open.
        const fs::path opener = home_ / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > '" << (home_ / "opened").string()
                              << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        std::string error;
        ASSERT_TRUE(client_.Open(&error)) << error;
    }

    std::string SettingsFile() const {
        return (home_ / "config" / "orvello" / "settings.reg").string();
    }

    // Starts "orvello /c" (with `extra` arguments) and waits for its window.
    void Open(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {ORVELLO_BIN, "/c"};
        args.insert(args.end(), extra.begin(), extra.end());
        const char* path = std::getenv("PATH");
        dialog_ = std::make_unique<ChildProcess>(
            args,
            std::vector<std::string>{
                "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                "PATH=" + (home_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"),
                "NO_AT_BRIDGE=1"},
            (home_ / "dialog.log").string());
        ASSERT_TRUE(dialog_->started());
        window_ = WaitForWindow(kTitle);
        ASSERT_TRUE(window_) << dialog_->Log();
        ChildProcess::Sleep(0.3);  // drawn, and ready for input
    }

    std::optional<XWindowInfo> WaitForWindow(const std::string& title, double seconds = 30) {
        for (double waited = 0; waited < seconds; waited += 0.05) {
            std::optional<XWindowInfo> w = client_.FindWindow(title);
            if (w && w->mapped) return w;
            if (dialog_->Ended()) return std::nullopt;
            ChildProcess::Sleep(0.05);
        }
        return std::nullopt;
    }

    bool WindowGone(const std::string& title, double seconds = 10) {
        for (double waited = 0; waited < seconds; waited += 0.05) {
            std::optional<XWindowInfo> w = client_.FindWindow(title);
            if (!w || !w->mapped) return true;
            ChildProcess::Sleep(0.05);
        }
        return false;
    }

    // The pointer to the point (fx, fy) of a control (0..1 across and down it), then a click.
    void ClickAt(const Units& u, double fx = 0.5, double fy = 0.5) {
        const double sx = window_->width / kUnitsWide, sy = window_->height / kUnitsHigh;
        client_.MoveTo(window_->x + static_cast<int>((u.x + u.width * fx) * sx),
                       window_->y + static_cast<int>((u.y + u.height * fy) * sy));
        ASSERT_TRUE(client_.Click(1));
        ChildProcess::Sleep(0.15);
    }
    // A check box is clicked on its box.
    void ClickCheckBox(const Units& u) { ClickAt(u, 4.0 / u.width); }

    void Key(const std::string& keysym) {
        ASSERT_TRUE(client_.TypeKey(keysym));
        ChildProcess::Sleep(0.05);
    }

    bool EndsWithStatus(int status) {
        return dialog_->Wait(10.0 * kEndSeconds) && dialog_->status() == status;
    }

    // The dword value `name` of the settings file, -1 when it is not there.
    long Value(const std::string& text, const std::string& name) {
        const std::string key = "\"" + name + "\"=dword:";
        const size_t at = text.find(key);
        return at == std::string::npos ? -1
                                       : std::stol(text.substr(at + key.size(), 8), nullptr, 16);
    }

    XvfbServer server_;
    XClient client_;
    fs::path home_;
    std::unique_ptr<ChildProcess> dialog_;
    std::optional<XWindowInfo> window_;
};

TEST_F(ConfigDialog, OkSavesWhatTheMouseAndKeyboardChanged) {
    Open();
    KeepScreenshot(client_.ReadRoot(window_->x, window_->y, window_->width, window_->height),
                   "config_dialog");
    EXPECT_GT(window_->width, 397) << "laid out in dialog units, wider than one pixel a unit";

    ClickCheckBox(kShowFps);                   // on (off by default)
    ClickAt(kVolumeSlider, 0.25);              // the mouse: about a quarter of the way
    ClickAt(kSpeedSlider, 0.9);                // focus the speed slider (and move it)...
    Key("Home");                               // ...then the keyboard alone: 0,
    for (int i = 0; i < 3; ++i) Key("Right");  // 3
    ClickAt(kOk);
    ASSERT_TRUE(EndsWithStatus(0)) << dialog_->status() << "\n" << dialog_->Log();

    const std::string saved = ReadWholeFile(SettingsFile());
    ASSERT_FALSE(saved.empty()) << "OK wrote no settings file";
    EXPECT_EQ(Value(saved, "ShowFPS"), 1) << saved;
    EXPECT_EQ(Value(saved, "Speed"), 3) << "a value set with the keyboard is saved\n" << saved;
    const long volume = Value(saved, "Volume");
    EXPECT_GE(volume, 10) << saved;
    EXPECT_LE(volume, 40) << saved;
    EXPECT_EQ(Value(saved, "ShowClock"), 1) << "what nobody touched keeps its default";
    EXPECT_EQ(Value(saved, "EnableMusic"), 1);
}

// The scene's picture (the build's dialog.png) fills its frame: none of the dialog's background
// shows inside it, and it is the scene, not an empty black frame.
TEST_F(ConfigDialog, PictureOfTheSceneFillsItsFrame) {
    Open();
    const Screenshot shot = client_.ReadRoot();
    const double sx = window_->width / kUnitsWide, sy = window_->height / kUnitsHigh;
    auto px = [&](double units, double scale, int origin) {
        return origin + static_cast<int>(units * scale);
    };
    const uint32_t background = shot.Rgb(px(kBare.x + kBare.width / 2, sx, window_->x),
                                         px(kBare.y + kBare.height / 2, sy, window_->y));
    ASSERT_EQ(shot.CountOther(px(kBare.x, sx, window_->x), px(kBare.y, sy, window_->y),
                              px(kBare.x + kBare.width, sx, window_->x),
                              px(kBare.y + kBare.height, sy, window_->y), background),
              0)
        << "the background sample is not bare";
    // Inside the frame's border.
    const int left = px(kPicture.x, sx, window_->x) + 5;
    const int top = px(kPicture.y, sy, window_->y) + 5;
    const int right = px(kPicture.x + kPicture.width, sx, window_->x) - 5;
    const int bottom = px(kPicture.y + kPicture.height, sy, window_->y) - 5;
    const int inside = (right - left) * (bottom - top);
    EXPECT_EQ(shot.CountOther(left, top, right, bottom, background), inside)
        << "the dialog's background shows inside the picture's frame";
    EXPECT_GT(shot.CountOther(left, top, right, bottom, 0x000000), inside / 4)
        << "the frame is black: no picture";
    Key("Escape");
    EXPECT_TRUE(EndsWithStatus(0)) << dialog_->Log();
}

TEST_F(ConfigDialog, CancelEscapeAndClosingWriteNothing) {
    struct Way {
        const char* name;
        std::function<void(ConfigDialog*)> close;
    };
    const Way ways[] = {
        {"Cancel", [](ConfigDialog* t) { t->ClickAt(kCancel); }},
        {"Escape", [](ConfigDialog* t) { t->Key("Escape"); }},
        {"the window's close",
         [](ConfigDialog* t) { ASSERT_TRUE(t->client_.RequestClose(kTitle)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Open();
        ClickCheckBox(kShowFps);
        ClickCheckBox(kEnableMusic);
        way.close(this);
        ASSERT_TRUE(EndsWithStatus(0)) << dialog_->status() << "\n" << dialog_->Log();
        EXPECT_FALSE(fs::exists(SettingsFile()));
    }
}

TEST_F(ConfigDialog, AboutBoxOpensAndClosesAndVisitOpensTheWebPage) {
    Open();
    ClickAt(kAbout);
    const std::optional<XWindowInfo> about = WaitForWindow("About", 10);
    ASSERT_TRUE(about) << dialog_->Log();
    KeepScreenshot(client_.ReadRoot(about->x, about->y, about->width, about->height),
                   "config_dialog_about");
    Key("Return");  // its OK button
    EXPECT_TRUE(WindowGone("About"));
    EXPECT_FALSE(dialog_->Ended()) << "the settings dialog stays open";

    ClickAt(kVisit);
    std::string opened;
    for (double waited = 0; waited < 10 && opened.empty(); waited += 0.05) {
        opened = ReadWholeFile((home_ / "opened").string());
        ChildProcess::Sleep(0.05);
    }
    EXPECT_EQ(opened, std::string(ORVELLO_HOMEPAGE) + "\n");
    ClickAt(kCancel);
    EXPECT_TRUE(EndsWithStatus(0)) << dialog_->Log();
}

// "/c ID": the dialog stays above the window ID (WM_TRANSIENT_FOR); an ID that names no window
// still opens the dialog, on its own.
TEST_F(ConfigDialog, StaysAboveTheWindowItWasGiven) {
    const uint64_t panel = client_.CreateWindow("Settings panel", 10, 10, 300, 200);
    ASSERT_NE(panel, 0u);
    for (const uint64_t parent : {panel, uint64_t{0x7fffff0}}) {
        SCOPED_TRACE(parent);
        Open({std::to_string(parent)});
        EXPECT_EQ(client_.TransientFor(window_->id), parent == panel ? panel : 0);
        Key("Escape");
        ASSERT_TRUE(EndsWithStatus(0)) << dialog_->Log();
    }
}

TEST(ConfigDialogWithoutDisplay, SaysSoAndFails) {
    const fs::path log = fs::path(testing::TempDir()) / "dialog_no_display.log";
    ChildProcess dialog({ORVELLO_BIN, "/c"},
                        {"DISPLAY=", "WAYLAND_DISPLAY=",
                         "XDG_CONFIG_HOME=" + (fs::path(testing::TempDir()) / "nd").string()},
                        log.string());
    ASSERT_TRUE(dialog.Wait(30));
    EXPECT_EQ(dialog.status(), 1);
    EXPECT_NE(dialog.Log().find("cannot show the settings dialog"), std::string::npos)
        << dialog.Log();
}

}  // namespace
}  // namespace orv::test
