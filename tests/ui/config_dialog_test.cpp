// The settings dialog's logic, driven through controls of the test's own: no display needed.
#include "ui/config_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

using platform::DialogControls;
using platform::DisplayMode;

// Controls that remember what the dialog did to them. Every control starts enabled, unchecked,
// at position 0, as a freshly made dialog's do.
class FakeControls final : public DialogControls {
  public:
    // Read through operator[], so an id the dialog never set reads back false, which is the
    // unchecked state.
    std::map<int32_t, bool> checked;
    // An id with no entry counts as enabled (see Enabled), so only controls the dialog explicitly
    // turned off read as disabled.
    std::map<int32_t, bool> enabled;
    std::map<int32_t, std::string> text;
    std::map<int32_t, int32_t> position;
    std::vector<std::string> entries;
    // -1 means no list entry is chosen; ListEntryText then yields an empty string, so Selected()
    // returns "".
    int32_t selected = -1;
    // Stays 0 until Close is called; tests expect 0 after any command that must not close the
    // dialog.
    int32_t closedWith = 0;
    std::vector<std::string> childTitles;
    int32_t childResult = 0;

    void SetChecked(int32_t id, bool on) override { checked[id] = on; }
    bool Checked(int32_t id) override { return checked[id]; }
    void SetEnabled(int32_t id, bool on) override { enabled[id] = on; }
    // A test-side reader rather than an override. Unlike Checked it does not insert a default, and
    // a missing id counts as enabled.
    bool Enabled(int32_t id) { return enabled.count(id) == 0 || enabled[id]; }
    void SetText(int32_t id, const std::string& t) override { text[id] = t; }
    void SetSliderPosition(int32_t id, int32_t p) override { position[id] = p; }
    int32_t SliderPosition(int32_t id) override { return position[id]; }
    void AddListEntry(int32_t id, const std::string& t) override {
        // Only the mode list's entries are recorded; additions to any other list are dropped.
        if (id == kIdModeList) entries.push_back(t);
    }
    void SelectListEntry(int32_t id, int32_t index) override {
        if (id == kIdModeList) selected = index;
    }
    // Ignores the id and always returns the mode list's selection.
    int32_t SelectedListEntry(int32_t) override { return selected; }
    std::string ListEntryText(int32_t, int32_t index) override {
        // Any index outside the recorded entries, including -1, gives an empty string rather than
        // throwing.
        return index >= 0 && index < static_cast<int32_t>(entries.size())
                   ? entries[static_cast<size_t>(index)]
                   : std::string();
    }
    void Close(int32_t result) override { closedWith = result; }
    // Runs the child's handler as a user pressing its OK button would.
    int32_t RunChild(const platform::DialogTemplate& child,
                     platform::DialogHandler& handler) override {
        childTitles.push_back(child.title);
        // The child gets fresh controls, so nothing it sets leaks into the parent's maps.
        FakeControls inner;
        // OnInit runs before the command, as a real dialog initialises before any button press.
        handler.OnInit(inner);
        handler.OnCommand(inner, kIdOk);
        childResult = inner.closedWith;
        return inner.closedWith;
    }

    // Text of the chosen mode entry, or "" when nothing is selected.
    std::string Selected() { return ListEntryText(kIdModeList, selected); }
};

// The two 1920 x 1080 24-bit modes differ only in rate and sit next to each other, so they
// collapse into one entry. Five entries remain: 1920x1080, 1280x1024, 1024x768, 800x600, 640x480
// 16-bit at index 4.
const std::vector<DisplayMode> kModes = {
    {1920, 1080, 24, 60}, {1920, 1080, 24, 50}, {1280, 1024, 24, 60},
    {1024, 768, 24, 60},  {800, 600, 24, 60},   {640, 480, 16, 60},
};
// Equals the first mode, so turning UseDesktop on selects the "1920 x 1080 24 bits" entry.
const DisplayMode kDesktop = {1920, 1080, 24, 60};

// A dialog over its own settings, recording what it saved and opened.
struct Harness {
    // Members initialise in declaration order, so settings is built from `start` before dialog is
    // constructed over it. The tests then read settings to see what the dialog changed.
    Settings settings;
    std::vector<Settings> saves;
    std::vector<std::string> urls, errors;
    bool saveWorks = true;
    FakeControls controls;
    // Services() captures this, so saves, urls, errors and saveWorks must already exist; they are
    // declared above.
    ConfigDialog dialog{settings, Services()};

    explicit Harness(const Settings& start = Settings()) : settings(start) {}

    ConfigDialog::Services Services() {
        ConfigDialog::Services s;
        s.modes = kModes;
        s.desktop = kDesktop;
        // When saveWorks is false it fills the error text and returns false. The failure test then
        // finds "disk full" in the single reported error.
        s.save = [this](const Settings& saved, std::string* error) {
            if (!saveWorks) {
                *error = "disk full";
                return false;
            }
            // Keeps a copy of what was saved, so later edits to settings do not change the
            // recorded save.
            saves.push_back(saved);
            return true;
        };
        s.openUrl = [this](const std::string& url) { urls.push_back(url); };
        s.reportError = [this](const std::string& e) { errors.push_back(e); };
        return s;
    }

    Harness& Init() {
        dialog.OnInit(controls);
        return *this;
    }
    void Command(int32_t id) { dialog.OnCommand(controls, id); }
    // The user moves slider `id` to `to`, by whatever means: the widget has the new position
    // before the dialog hears of it.
    void Slide(int32_t id, int32_t to) {
        // Updated first so the dialog sees the same value whether it uses the argument or reads
        // SliderPosition.
        controls.position[id] = to;
        dialog.OnSliderMoved(controls, id, to);
    }
};

// Settings with a display mode of their own (UseDesktop off).
Settings WithMode(uint32_t width, uint32_t height) {
    // Depth 24 matches the kModes entries, so the width and height chosen here can be found in the
    // list.
    Settings s;
    s.useDesktop = false;
    s.width = width;
    s.height = height;
    // With useDesktop off, Init selects this mode's entry and enables the list.
    s.depth = 24;
    return s;
}

TEST(DisplayModeEntries, FiltersSmallModesAndCollapsesOnlyNeighbours) {
    const std::vector<DisplayMode> modes = {
        {1024, 768, 32, 60}, {1024, 768, 32, 75},                     // another rate: once
        {639, 480, 32, 60},  {640, 479, 32, 60},  {800, 600, 8, 60},  // too small, too few bits
        {800, 600, 16, 60},  {1024, 768, 32, 85},  // listed again: another mode came between
        {1024, 768, 16, 60},                       // another depth
    };
    // The third listed entry repeats 1024 x 768 32 bits because 800 x 600 16 bits was listed in
    // between. Collapsing therefore compares a mode only with the entry just before it, not with
    // every earlier entry.
    EXPECT_EQ(DisplayModeEntries(modes),
              (std::vector<std::string>{"1024 x 768 32 bits", "800 x 600 16 bits",
                                        "1024 x 768 32 bits", "1024 x 768 16 bits"}));
    // An empty mode list gives an empty entry list.
    EXPECT_TRUE(DisplayModeEntries({}).empty());
}

TEST(ConfigDialogInit, ControlsFollowTheSettings) {
    Settings s;  // the defaults: desktop mode, music, clock, default gamma
    Harness h(s);
    h.Init();
    FakeControls& c = h.controls;
    // Six modes give five entries because the 60 and 50 Hz 1920x1080 modes merge.
    EXPECT_EQ(c.entries.size(), 5u);  // 1920x1080 once
    EXPECT_EQ(c.Selected(), "1920 x 1080 24 bits");
    // The list is disabled because useDesktop is on by default.
    EXPECT_FALSE(c.Enabled(kIdModeList));
    EXPECT_TRUE(c.checked[kIdUseDesktop] && c.checked[kIdEnableMusic] && c.checked[kIdDefGamma] &&
                c.checked[kIdShowClock] && c.checked[kIdHours24]);
    EXPECT_FALSE(c.checked[kIdShowFps] || c.checked[kIdVSync] || c.checked[kIdMouseExit] ||
                 c.checked[kIdHours12]);
    // defGamma is on, so the brightness slider and its label are disabled.
    EXPECT_FALSE(c.Enabled(kIdGamma) || c.Enabled(kIdGammaLabel));
    EXPECT_TRUE(c.Enabled(kIdVolume) && c.Enabled(kIdHours12) && c.Enabled(kIdHours24));
    EXPECT_EQ(c.text[kIdVolumeLabel], "Volume (100%)");
    EXPECT_EQ(c.text[kIdGammaLabel], "Brightness (100%)");
    EXPECT_FALSE(c.text[kIdInvitation].empty());
    EXPECT_EQ(c.position[kIdVolume], 100);
    // Gamma 50 is shown as "Brightness (100%)". The label is gamma plus 50, so 20 reads 70% and
    // 100 reads 150%.
    EXPECT_EQ(c.position[kIdGamma], 50);
    EXPECT_EQ(c.position[kIdSpeed], 50);
}

TEST(ConfigDialogInit, OwnModeMusicOffClockOffOwnGamma) {
    Settings s = WithMode(1280, 1024);
    s.enableMusic = false;
    s.volume = 35;
    s.showClock = false;
    s.timeFormat12 = true;
    s.defGamma = false;
    s.gamma = 20;
    s.speed = 90;
    Harness h(s);
    h.Init();
    FakeControls& c = h.controls;
    EXPECT_EQ(c.Selected(), "1280 x 1024 24 bits");
    EXPECT_TRUE(c.Enabled(kIdModeList));
    EXPECT_FALSE(c.Enabled(kIdVolume) || c.Enabled(kIdVolumeLabel));
    // The clock is off, so both hour buttons are disabled, yet their checks still follow
    // timeFormat12.
    EXPECT_FALSE(c.Enabled(kIdHours12) || c.Enabled(kIdHours24));
    EXPECT_TRUE(c.checked[kIdHours12]);
    EXPECT_FALSE(c.checked[kIdHours24]);
    EXPECT_TRUE(c.Enabled(kIdGamma) && c.Enabled(kIdGammaLabel));
    EXPECT_EQ(c.text[kIdVolumeLabel], "Volume (35%)");
    EXPECT_EQ(c.text[kIdGammaLabel], "Brightness (70%)");
    EXPECT_EQ(c.position[kIdSpeed], 90);

    // A stored mode the display does not offer chooses no entry; OK then keeps it.
    Settings odd = s;
    // 1600 x 900 is not among kModes, so no entry matches it.
    odd.width = 1600;
    odd.height = 900;
    Harness h2(odd);
    h2.Init();
    // Nothing is selected, and OK, finding no entry to read, leaves the stored width and height as
    // they were.
    EXPECT_EQ(h2.controls.selected, -1);
    h2.Command(kIdOk);
    ASSERT_EQ(h2.saves.size(), 1u);
    EXPECT_EQ(h2.saves[0].width, 1600u);
    EXPECT_EQ(h2.saves[0].height, 900u);
}

// Each check box turns its setting over (both ways), shows it, and enables what depends on it.
TEST(ConfigDialogCommands, CheckBoxesToggleTheirSettingAndDependents) {
    struct Case {
        int32_t id;
        // A member pointer lets one loop read and check whichever flag the case names.
        bool Settings::*field;
        std::vector<int32_t> enabledWhenOn, enabledWhenOff;
    };
    const Case cases[] = {
        {kIdEnableMusic, &Settings::enableMusic, {kIdVolume, kIdVolumeLabel}, {}},
        {kIdShowClock, &Settings::showClock, {kIdHours12, kIdHours24}, {}},
        {kIdUseDesktop, &Settings::useDesktop, {}, {kIdModeList}},
        {kIdDefGamma, &Settings::defGamma, {}, {kIdGamma, kIdGammaLabel}},
        {kIdShowFps, &Settings::showFps, {}, {}},
        {kIdVSync, &Settings::vsync, {}, {}},
        {kIdMouseExit, &Settings::mouseExit, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        // A fresh harness per case starts every flag from its default.
        Harness h;
        h.Init();
        // Two presses test both directions: a default of true goes false then true again, a
        // default of false goes true then false.
        for (int flip = 0; flip < 2; ++flip) {
            const bool before = h.settings.*k.field;
            h.Command(k.id);
            const bool now = h.settings.*k.field;
            EXPECT_EQ(now, !before);
            EXPECT_EQ(h.controls.checked[k.id], now);
            for (int32_t d : k.enabledWhenOn) EXPECT_EQ(h.controls.Enabled(d), now);
            for (int32_t d : k.enabledWhenOff) EXPECT_EQ(h.controls.Enabled(d), !now);
        }
        // No check box closes the dialog.
        EXPECT_EQ(h.controls.closedWith, 0);
    }
}

TEST(ConfigDialogCommands, DefaultGammaResetsBrightnessBothWays) {
    Settings s;
    // With defGamma off, the brightness slider starts in use at gamma 10.
    s.defGamma = false;
    s.gamma = 10;
    Harness h(s);
    h.Init();
    for (int flip = 0; flip < 2; ++flip) {
        // 90 plus 50 gives the 140% label.
        h.Slide(kIdGamma, 90);
        EXPECT_EQ(h.controls.text[kIdGammaLabel], "Brightness (140%)");
        // On the first pass this press turns defGamma on, on the second it turns it off. Both
        // times gamma, slider and label return to 50 / 100%.
        h.Command(kIdDefGamma);
        EXPECT_EQ(h.settings.gamma, 50u);
        EXPECT_EQ(h.controls.position[kIdGamma], 50);
        EXPECT_EQ(h.controls.text[kIdGammaLabel], "Brightness (100%)");
    }
}

TEST(ConfigDialogCommands, UseDesktopChoosesTheDesktopModeAndKeepsItWhenTurnedOff) {
    Settings s = WithMode(800, 600);
    Harness h(s);
    h.Init();
    EXPECT_EQ(h.controls.Selected(), "800 x 600 24 bits");
    // Turning UseDesktop on selects kDesktop's entry and disables the list.
    h.Command(kIdUseDesktop);
    EXPECT_EQ(h.controls.Selected(), "1920 x 1080 24 bits");
    EXPECT_FALSE(h.controls.Enabled(kIdModeList));
    // Turning it off re-enables the list but leaves the desktop entry selected rather than
    // restoring 800 x 600.
    h.Command(kIdUseDesktop);
    EXPECT_TRUE(h.controls.Enabled(kIdModeList));
    EXPECT_EQ(h.controls.Selected(), "1920 x 1080 24 bits");
}

// Every way of moving a slider (arrow keys, Home and End included) changes its setting and its
// label at once, so a value set with the keyboard and confirmed with OK is the one saved.
TEST(ConfigDialogSliders, EveryMoveChangesSettingAndLabel) {
    struct Case {
        int32_t id;
        int32_t to;
        uint32_t Settings::*field;
        int32_t label;
        const char* text;
    };
    // Volume labels show the value itself, brightness shows value plus 50 (0 gives 50%, 100 gives
    // 150%), and speed has no label (-1, nullptr).
    const Case cases[] = {
        {kIdVolume, 1, &Settings::volume, kIdVolumeLabel, "Volume (1%)"},
        {kIdVolume, 63, &Settings::volume, kIdVolumeLabel, "Volume (63%)"},
        {kIdGamma, 0, &Settings::gamma, kIdGammaLabel, "Brightness (50%)"},
        {kIdGamma, 100, &Settings::gamma, kIdGammaLabel, "Brightness (150%)"},
        {kIdSpeed, 0, &Settings::speed, -1, nullptr},
        {kIdSpeed, 77, &Settings::speed, -1, nullptr},
    };
    for (const Case& k : cases) {
        // Combines id and target into one number so a failure names both.
        SCOPED_TRACE(k.id * 1000 + k.to);
        Settings s;
        // Starts with defGamma off so the gamma slider is the one in use.
        s.defGamma = false;
        Harness h(s);
        h.Init();
        h.Slide(k.id, k.to);
        EXPECT_EQ(h.settings.*k.field, static_cast<uint32_t>(k.to));
        if (k.text) {
            EXPECT_EQ(h.controls.text[k.label], k.text);
        }
        // OK must save the value the move already stored; nothing else rereads the slider.
        h.Command(kIdOk);
        ASSERT_EQ(h.saves.size(), 1u);
        EXPECT_EQ(h.saves[0].*k.field, static_cast<uint32_t>(k.to));
    }
}

TEST(ConfigDialogRestoreDefaults, ResetsAllButSpeedAndClockFormat) {
    Settings s = WithMode(800, 600);
    s.enableMusic = false;
    s.volume = 20;
    s.defGamma = false;
    s.gamma = 80;
    s.showClock = false;
    s.timeFormat12 = true;
    s.showFps = s.vsync = s.mouseExit = true;
    s.speed = 13;
    Harness h(s);
    h.Init();
    // Restore leaves speed and timeFormat12 alone but resets every other field set above.
    h.Command(kIdRestoreDefaults);
    const Settings& r = h.settings;
    EXPECT_TRUE(r.useDesktop && r.enableMusic && r.showClock && r.defGamma);
    EXPECT_FALSE(r.showFps || r.vsync || r.mouseExit);
    EXPECT_EQ(r.volume, 100u);
    EXPECT_EQ(r.gamma, 50u);
    // Speed keeps 13 and its slider keeps the same position.
    EXPECT_EQ(r.speed, 13u);
    EXPECT_TRUE(r.timeFormat12);
    FakeControls& c = h.controls;
    EXPECT_EQ(c.Selected(), "1920 x 1080 24 bits");
    EXPECT_FALSE(c.Enabled(kIdModeList) || c.Enabled(kIdGamma) || c.Enabled(kIdGammaLabel));
    EXPECT_TRUE(c.Enabled(kIdVolume) && c.Enabled(kIdHours12) && c.Enabled(kIdHours24));
    EXPECT_TRUE(c.checked[kIdUseDesktop] && c.checked[kIdEnableMusic] && c.checked[kIdShowClock] &&
                c.checked[kIdDefGamma]);
    EXPECT_FALSE(c.checked[kIdShowFps] || c.checked[kIdVSync] || c.checked[kIdMouseExit]);
    EXPECT_EQ(c.position[kIdVolume], 100);
    EXPECT_EQ(c.position[kIdGamma], 50);
    EXPECT_EQ(c.position[kIdSpeed], 13);
    EXPECT_EQ(c.text[kIdVolumeLabel], "Volume (100%)");
    EXPECT_EQ(c.text[kIdGammaLabel], "Brightness (100%)");

    // The mode becomes the desktop's only when OK reads the list.
    EXPECT_EQ(r.width, 800u);
    h.Command(kIdOk);
    ASSERT_EQ(h.saves.size(), 1u);
    EXPECT_EQ(h.saves[0].width, 1920u);
    EXPECT_EQ(h.saves[0].height, 1080u);
    EXPECT_EQ(h.saves[0].depth, 24u);
}

TEST(ConfigDialogClose, OkReadsModeAndClockFormatThenSaves) {
    Settings s = WithMode(1024, 768);
    Harness h(s);
    h.Init();
    // Writing the fake's selection stands for the user's pick, since the list is only read at OK.
    // Index 4 is the fifth collapsed entry, 640 x 480 16 bits.
    h.controls.selected = 4;                // the user picks "640 x 480 16 bits"
    // Both radio states are set because OK reads the check state of the hour buttons.
    h.controls.checked[kIdHours12] = true;  // and the 12-hour clock
    h.controls.checked[kIdHours24] = false;
    h.Command(kIdOk);
    ASSERT_EQ(h.saves.size(), 1u);
    EXPECT_EQ(h.saves[0].width, 640u);
    EXPECT_EQ(h.saves[0].height, 480u);
    EXPECT_EQ(h.saves[0].depth, 16u);
    EXPECT_TRUE(h.saves[0].timeFormat12);
    EXPECT_EQ(h.controls.closedWith, kIdOk);
    // saved() reports a successful save and saveFailed() stays false.
    EXPECT_TRUE(h.dialog.saved());
    EXPECT_FALSE(h.dialog.saveFailed());
}

TEST(ConfigDialogClose, CancelSavesNothingAndAFailedSaveIsReported) {
    Harness cancel;
    cancel.Init();
    // ShowFps changes settings, yet Cancel must still save nothing.
    cancel.Command(kIdShowFps);
    cancel.Command(kIdCancel);
    EXPECT_EQ(cancel.controls.closedWith, kIdCancel);
    EXPECT_TRUE(cancel.saves.empty());
    EXPECT_FALSE(cancel.dialog.saved());
    EXPECT_FALSE(cancel.dialog.saveFailed());

    Harness broken;
    broken.saveWorks = false;
    broken.Init();
    broken.Command(kIdOk);
    // A failed save still closes the dialog with OK; the failure shows through saveFailed() and
    // one reported error.
    EXPECT_EQ(broken.controls.closedWith, kIdOk);
    EXPECT_TRUE(broken.dialog.saveFailed());
    ASSERT_EQ(broken.errors.size(), 1u);
    EXPECT_NE(broken.errors[0].find("disk full"), std::string::npos);
}

TEST(ConfigDialogCommands, VisitAboutAndUnknownIds) {
    Harness h;
    h.Init();
    h.Command(kIdVisit);
    // Visit opens exactly one URL, kWebSite.
    EXPECT_EQ(h.urls, std::vector<std::string>{kWebSite});
    h.Command(kIdAbout);
    // About opens one child dialog titled "About", which the fake closes with OK.
    EXPECT_EQ(h.controls.childTitles, std::vector<std::string>{"About"});
    EXPECT_EQ(h.controls.childResult, kIdOk);
    // The list and the 12/24-hour buttons are read by OK only; ids nobody knows do nothing.
    for (int32_t id : {int32_t{kIdModeList}, int32_t{kIdHours12}, int32_t{kIdHours24}, 4242})
        h.Command(id);
    EXPECT_EQ(h.controls.closedWith, 0);
    EXPECT_FALSE(h.settings.timeFormat12);
    EXPECT_EQ(h.settings.width, Settings().width);
}

// The handler asks only for controls the layout has, each once; every control lies inside its
// dialog; every slider has a range.
TEST(ConfigDialogTemplate, HoldsEveryControlTheLogicUses) {
    // A picture of the declared size with no pixels, enough for the template to lay out its image
    // control.
    const platform::Picture picture{kDialogPictureWidth, kDialogPictureHeight, {}};
    for (const platform::DialogTemplate& t : {ConfigDialogTemplate(&picture), AboutBoxTemplate()}) {
        SCOPED_TRACE(t.title);
        std::set<int32_t> ids;
        for (const platform::DialogControl& c : t.controls) {
            // Only ids of 0 or more must be unique; negative ids may repeat.
            if (c.id >= 0) {
                EXPECT_TRUE(ids.insert(c.id).second) << c.id;
            }
            EXPECT_GE(c.rect.x, 0);
            EXPECT_GE(c.rect.y, 0);
            // The control's right and bottom edges must stay inside the dialog's width and height.
            EXPECT_LE(c.rect.x + c.rect.width, t.width) << c.id << " " << c.text;
            EXPECT_LE(c.rect.y + c.rect.height, t.height) << c.id << " " << c.text;
            if (c.kind == platform::ControlKind::kSlider) {
                // A slider needs a range with a minimum below its maximum.
                EXPECT_LT(c.minimum, c.maximum);
            }
        }
        // Each template, the settings dialog and the About box, has exactly one OK button.
        EXPECT_EQ(ids.count(kIdOk), 1u);
    }
    const platform::DialogTemplate main = ConfigDialogTemplate(&picture);
    std::set<int32_t> ids;
    for (const platform::DialogControl& c : main.controls) ids.insert(c.id);
    // Each id the dialog logic uses must appear exactly once in the main layout.
    for (int32_t id :
         {kIdCancel,          kIdModeList,   kIdUseDesktop, kIdEnableMusic, kIdShowClock,
          kIdRestoreDefaults, kIdVisit,      kIdAbout,      kIdMouseExit,   kIdVolumeLabel,
          kIdVolume,          kIdShowFps,    kIdVSync,      kIdGamma,       kIdGammaLabel,
          kIdDefGamma,        kIdInvitation, kIdHours24,    kIdHours12,     kIdSpeed})
        EXPECT_EQ(ids.count(id), 1u) << id;
}

}  // namespace
}  // namespace orv
