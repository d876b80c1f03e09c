// The SDL display service on private Xvfb servers: what the displays are, where windows land
// and what they show (read back from the screen), the input events for injected input, mode
// switches, gamma ramps and the failures a machine without X gives.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "platform/message_box.h"
#include "platform/sdl/x11_desktop.h"
#include "resources/gl_api.h"
#include "tests/support/xvfb.h"

namespace orv::platform {
namespace {

using test::Screenshot;
using test::XvfbScreen;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;

// Every event the display gives within `ms` milliseconds.
std::vector<Event> EventsFor(Display& display, int ms) {
    std::vector<Event> events;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        Event event;
        while (display.PollEvent(&event)) events.push_back(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return events;
}

// The first event within two seconds, and every one within `more` milliseconds after it.
std::vector<Event> NextEvents(Display& display, int more = 100) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    Event event;
    while (Clock::now() < end) {
        if (display.PollEvent(&event)) {
            std::vector<Event> events = {event};
            for (const Event& e : EventsFor(display, more)) events.push_back(e);
            return events;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

void ClearTo(Window& window, float r, float g, float b) {
    ASSERT_TRUE(window.MakeCurrent());
    glViewport(0, 0, window.width(), window.height());
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    window.Swap();
    glFinish();
}

class SdlDisplayTest : public testing::Test {
  protected:
    void Start(const std::vector<XvfbScreen>& screens, bool xinerama = false) {
        test::StartXvfbOrSkip(server_, screens, xinerama);
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(x_.Open(&error)) << error;
        display_ = OpenDisplay(&error);
        ASSERT_TRUE(display_) << error;
    }

    // A shown full-screen window over display `index`, with the keyboard.
    std::unique_ptr<Window> OpenShown(size_t index, bool openGL, const std::string& title) {
        const std::vector<DisplayInfo> displays = display_->Displays();
        if (index >= displays.size()) return nullptr;
        WindowOptions options;
        options.title = title;
        options.rect = displays[index].rect;
        options.fullscreen = true;
        options.openGL = openGL;
        std::string error;
        std::unique_ptr<Window> window = display_->OpenWindow(options, &error);
        EXPECT_TRUE(window) << error;
        if (window) window->Show(true);
        return window;
    }

    // The screen once `done` holds for it, or as it is after three seconds.
    Screenshot ScreenWhen(const std::function<bool(const Screenshot&)>& done) {
        Screenshot shot;
        const auto end = Clock::now() + std::chrono::seconds(3);
        do {
            shot = x_.ReadRoot();
            if (done(shot)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < end);
        return shot;
    }

    test::XvfbServer server_;
    test::XClient x_;
    std::unique_ptr<Display> display_;
};

// Displays --------------------------------------------------------------------------------

struct Layout {
    const char* name;
    std::vector<XvfbScreen> screens;
    bool xinerama;
    std::vector<Rect> expected;  // primary first
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class DisplayListTest : public SdlDisplayTest, public testing::WithParamInterface<Layout> {};

// Xvfb places every Xinerama screen at the origin, so a later screen of the same size as an
// earlier one has the same rectangle: a mirror, left out.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DisplayListTest,
    testing::Values(Layout{"one_screen", {{640, 480}}, false, {{0, 0, 640, 480}}},
                    Layout{"xinerama_two",
                           {{1024, 768}, {800, 600}},
                           true,
                           {{0, 0, 1024, 768}, {0, 0, 800, 600}}},
                    Layout{"xinerama_mirror",
                           {{1024, 768}, {800, 600}, {800, 600}},
                           true,
                           {{0, 0, 1024, 768}, {0, 0, 800, 600}}}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST_P(DisplayListTest, ListsEveryDisplayPrimaryFirst) {
    Start(GetParam().screens, GetParam().xinerama);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::vector<DisplayInfo> displays = display_->Displays();
    const std::vector<Rect>& expected = GetParam().expected;
    ASSERT_EQ(displays.size(), expected.size());
    for (size_t i = 0; i < displays.size(); ++i) {
        SCOPED_TRACE(i);
        const Rect& r = displays[i].rect;
        EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int32_t>(
                      {expected[i].left, expected[i].top, expected[i].right, expected[i].bottom}));
        EXPECT_EQ(displays[i].primary, i == 0);
        EXPECT_EQ(displays[i].mode.width, r.width());
        EXPECT_EQ(displays[i].mode.height, r.height());
        EXPECT_EQ(displays[i].mode.bitsPerPixel, 24);
        EXPECT_FALSE(displays[i].name.empty());
    }
}

// Windows ---------------------------------------------------------------------------------

// Without a window manager nobody fits a full-screen window to its display: whatever size is
// asked for, it must be made exactly the display's size, or part of the frame is lost.
TEST_F(SdlDisplayTest, FullScreenGLWindowCoversItsDisplayExactly) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    for (const Rect& asked : {Rect{0, 0, 640, 480}, Rect{0, 0, 320, 240}}) {
        SCOPED_TRACE(asked.width());
        WindowOptions options{"scene", asked, true, true};
        std::string error;
        std::unique_ptr<Window> window = display_->OpenWindow(options, &error);
        ASSERT_TRUE(window) << error;
        EXPECT_NE(window->id(), 0u);
        EXPECT_EQ(window->width(), 640);
        EXPECT_EQ(window->height(), 480);
        EXPECT_FALSE(x_.FindWindow("scene")->mapped) << "windows open hidden";
        window->Show(true);
        ClearTo(*window, 1, 0, 0);

        const Screenshot shot =
            ScreenWhen([](const Screenshot& s) { return s.CountOther(0, 0, 640, 480, kRed) == 0; });
        EXPECT_EQ(shot.CountOther(0, 0, 640, 480, kRed), 0);
        const std::optional<test::XWindowInfo> seen = x_.FindWindow("scene");
        ASSERT_TRUE(seen);
        EXPECT_EQ(std::vector<int>({seen->x, seen->y, seen->width, seen->height}),
                  std::vector<int>({0, 0, 640, 480}));
        // A 32-bit visual would let a compositing desktop blend the scene with what is behind.
        EXPECT_EQ(seen->depth, 24);
    }
}

TEST_F(SdlDisplayTest, BlackWindowCoversTheSecondDisplay) {
    Start({{1024, 768}, {800, 600}}, true);
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> scene = OpenShown(0, true, "scene");
    ASSERT_TRUE(scene);
    ClearTo(*scene, 0, 1, 0);
    std::unique_ptr<Window> black = OpenShown(1, false, "black");
    ASSERT_TRUE(black);
    EXPECT_NE(black->id(), scene->id());
    EXPECT_FALSE(black->MakeCurrent());
    EXPECT_EQ(black->width(), 800);
    EXPECT_EQ(black->height(), 600);

    // Xvfb lays both screens at the origin: the black window lies over the scene's top left.
    const Screenshot shot = ScreenWhen([](const Screenshot& s) {
        return s.CountOther(0, 0, 800, 600, kBlack) == 0 &&
               s.CountOther(800, 0, 1024, 768, kGreen) == 0;
    });
    test::KeepScreenshot(shot, "sdl_display_black_window_on_second_display");
    EXPECT_EQ(shot.CountOther(0, 0, 800, 600, kBlack), 0);
    EXPECT_EQ(shot.CountOther(800, 0, 1024, 768, kGreen), 0);
    EXPECT_EQ(shot.CountOther(0, 600, 800, 768, kGreen), 0);
    // The scene's GL context stayed current while the black window was filled.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SdlDisplayTest, RefusesAWindowWithoutArea) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    EXPECT_FALSE(display_->OpenWindow({"empty", {10, 10, 10, 300}, false, false}, &error));
    EXPECT_NE(error.find("0x290"), std::string::npos) << error;
}

// The saver hides the cursor before its windows exist.
TEST_F(SdlDisplayTest, CursorHiddenOverWindowsOpenedLater) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x_.CursorVisible());
    display_->HideCursor();
    std::unique_ptr<Window> window = OpenShown(0, false, "black");
    ASSERT_TRUE(window);
    EventsFor(*display_, 200);
    EXPECT_FALSE(x_.CursorVisible());
    display_->ShowCursor();
    EventsFor(*display_, 100);
    EXPECT_TRUE(x_.CursorVisible());
}

// Input -----------------------------------------------------------------------------------

struct KeyCase {
    const char* keysym;
    std::vector<std::string> held;
    uint32_t key;  // 0: any code from kKeyOther up
    uint32_t modifiers;
};

TEST_F(SdlDisplayTest, KeyPressesArriveWithTheirModifiers) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    EventsFor(*display_, 200);  // the window's own appearance

    const KeyCase cases[] = {
        {"a", {}, 'a', 0},
        {"1", {"Shift_L"}, '1', kModShift},  // the unshifted character, not '!'
        {"x", {"Alt_L"}, 'x', kModAlt},
        {"F4", {"Alt_L"}, kKeyF1 + 3, kModAlt},
        {"c", {"Control_L"}, 'c', kModCtrl},
        {"s", {"Super_L"}, 's', kModSuper},
        {"F10", {}, kKeyF1 + 9, 0},
        {"F1", {}, kKeyF1, 0},
        {"space", {}, ' ', 0},
        {"minus", {}, '-', 0},
        {"Escape", {}, kKeyEscape, 0},
        {"Return", {}, kKeyReturn, 0},
        {"Tab", {}, kKeyTab, 0},
        {"BackSpace", {}, kKeyBackspace, 0},
        {"Home", {}, 0, 0},
        {"KP_Enter", {}, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keysym);
        ASSERT_TRUE(x_.TypeKey(c.keysym, c.held));
        std::vector<Event> events = NextEvents(*display_);
        // The modifier keys are key presses of their own, first.
        ASSERT_EQ(events.size(), c.held.size() + 1);
        for (size_t i = 0; i < c.held.size(); ++i) EXPECT_GE(events[i].key, kKeyOther);
        const Event& e = events.back();
        EXPECT_EQ(e.kind, Event::Kind::kKeyPress);
        EXPECT_EQ(e.window, window->id());
        if (c.key) {
            EXPECT_EQ(e.key, c.key);
        } else {
            EXPECT_GE(e.key, kKeyOther);
        }
        EXPECT_EQ(e.modifiers, c.modifiers);
        EXPECT_FALSE(e.repeat);
    }
}

TEST_F(SdlDisplayTest, AKeyHeldDownRepeats) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    EventsFor(*display_, 200);
    ASSERT_TRUE(x_.TypeKey("b", {}, 900));
    const std::vector<Event> events = NextEvents(*display_);
    ASSERT_GE(events.size(), 2u);
    EXPECT_FALSE(events.front().repeat);
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].key, uint32_t{'b'});
        EXPECT_TRUE(events[i].repeat);
    }
}

TEST_F(SdlDisplayTest, ButtonsAndMotionArriveInWindowCoordinates) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    x_.MoveTo(200, 100);
    EventsFor(*display_, 200);

    struct ButtonCase {
        int button;
        std::vector<std::string> held;
        MouseButton expected;
        uint32_t modifiers;
    };
    const ButtonCase cases[] = {
        {1, {}, MouseButton::kLeft, 0},
        {2, {}, MouseButton::kMiddle, 0},
        {3, {}, MouseButton::kRight, 0},
        {8, {}, MouseButton::kOther, 0},  // "back" on a mouse with side buttons
        {1, {"Control_L"}, MouseButton::kLeft, kModCtrl},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(x_.Click(c.button, c.held));
        std::vector<Event> events = NextEvents(*display_);
        ASSERT_EQ(events.size(), c.held.size() + 1);
        const Event& e = events.back();
        EXPECT_EQ(e.kind, Event::Kind::kButtonPress);
        EXPECT_EQ(e.button, c.expected);
        EXPECT_EQ(e.window, window->id());
        EXPECT_EQ(e.x, 200);
        EXPECT_EQ(e.y, 100);
        EXPECT_EQ(e.modifiers, c.modifiers);
    }

    for (int wheel : {4, 5, 6, 7}) x_.Click(wheel);
    EXPECT_TRUE(EventsFor(*display_, 300).empty()) << "the wheel gives no event";

    x_.MoveTo(300, 250);
    const std::vector<Event> moved = NextEvents(*display_);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].kind, Event::Kind::kMouseMotion);
    EXPECT_EQ(moved[0].window, window->id());
    EXPECT_EQ(moved[0].x, 300);
    EXPECT_EQ(moved[0].y, 250);
}

// The saver puts the pointer back in the middle after each movement; only the user's own
// movements may come back as events.
TEST_F(SdlDisplayTest, WarpingThePointerGivesNoEvent) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    x_.MoveTo(10, 10);
    EventsFor(*display_, 200);

    for (int round = 0; round < 2; ++round) {  // the second time to where it already is
        SCOPED_TRACE(round);
        window->WarpCursor(320, 240);
        EXPECT_TRUE(EventsFor(*display_, 300).empty());
        int x = 0, y = 0;
        x_.PointerAt(&x, &y);
        EXPECT_EQ(x, 320);
        EXPECT_EQ(y, 240);
    }
    for (const auto& [x, y] : {std::pair{330, 240}, std::pair{320, 240}}) {
        x_.MoveTo(x, y);
        const std::vector<Event> moved = NextEvents(*display_);
        ASSERT_EQ(moved.size(), 1u) << "a real movement onto the warp's target is seen";
        EXPECT_EQ(moved[0].x, x);
        EXPECT_EQ(moved[0].y, y);
    }
}

TEST_F(SdlDisplayTest, CloseRequestsNameTheirWindow) {
    Start({{1024, 768}, {800, 600}}, true);
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> scene = OpenShown(0, true, "scene");
    std::unique_ptr<Window> black = OpenShown(1, false, "black");
    ASSERT_TRUE(scene && black);
    EventsFor(*display_, 200);
    for (const auto& [title, window] : {std::pair{"black", black.get()}, {"scene", scene.get()}}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(x_.RequestClose(title));
        const std::vector<Event> events = NextEvents(*display_);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Event::Kind::kCloseRequest);
        EXPECT_EQ(events[0].window, window->id());
    }
}

// Display modes ---------------------------------------------------------------------------

TEST_F(SdlDisplayTest, SwitchModeTakesOnlyModesTheDisplayOffers) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(display_->Displays().size(), 1u);
    struct ModeCase {
        size_t display;
        DisplayMode mode;
        bool accepted;
    };
    const ModeCase cases[] = {
        {0, {640, 480, 0, 0}, true},     // the current mode
        {0, {640, 480, 32, 0}, true},    // 32 bits where X counts 24: the depth is a preference
        {0, {640, 480, 24, 75}, true},   // and so is the rate
        {0, {320, 240, 0, 0}, false},    // not offered: no larger mode stands in for it
        {0, {4000, 3000, 0, 0}, false},  // not offered
        {1, {640, 480, 0, 0}, false},    // no such display
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode.width << "x" << c.mode.height);
        EXPECT_EQ(display_->SwitchMode(c.display, c.mode), c.accepted);
    }
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 640);
    EXPECT_EQ(window->height(), 480);
    display_->RestoreModes();
}

// Xvfb switches to a mode added to its output for real, so the whole round trip is seen on
// the server's CRTC.
class ModeSwitchTest : public SdlDisplayTest {
  protected:
    void SetUp() override {
        Start({{1024, 768}});
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(x_.AddMode(800, 600));
        // SDL reads the modes when its video starts: start it again to see the new one.
        display_.reset();
        std::string error;
        display_ = OpenDisplay(&error);
        ASSERT_TRUE(display_) << error;
    }

    void ExpectMode(int width, int height) {
        int w = 0, h = 0;
        ASSERT_TRUE(x_.CurrentMode(&w, &h));
        EXPECT_EQ(std::pair(w, h), std::pair(width, height));
    }
};

TEST_F(ModeSwitchTest, SwitchesForTheNextFullScreenWindowAndRestores) {
    ASSERT_TRUE(display_->SwitchMode(0, {800, 600, 0, 0}));
    ExpectMode(1024, 768);  // not before a window needs it
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    ExpectMode(800, 600);
    EXPECT_EQ(window->width(), 800);
    EXPECT_EQ(window->height(), 600);
    ClearTo(*window, 1, 0, 0);
    const Screenshot shot =
        ScreenWhen([](const Screenshot& s) { return s.CountOther(0, 0, 800, 600, kRed) == 0; });
    EXPECT_EQ(shot.CountOther(0, 0, 800, 600, kRed), 0);

    display_->RestoreModes();
    ExpectMode(1024, 768);
    window->Show(true);  // shown again, it does not switch again
    ExpectMode(1024, 768);
}

TEST_F(ModeSwitchTest, ModeGoesBackWhenTheWindowGoesFirst) {
    ASSERT_TRUE(display_->SwitchMode(0, {800, 600, 0, 0}));
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    ExpectMode(800, 600);
    window.reset();
    ExpectMode(1024, 768);
    display_->RestoreModes();
    ExpectMode(1024, 768);
}

// Switches the mode for a shown window and calls exit() with the window and the display still
// open; exits with 0 if the mode was switched.
[[noreturn]] void SwitchModeAndExit() {
    std::string error;
    test::XClient x;  // the forked parent's connection is not the child's to use
    std::unique_ptr<Display> display = OpenDisplay(&error);
    if (!x.Open(&error) || !display || !display->SwitchMode(0, {800, 600, 0, 0})) std::exit(2);
    std::unique_ptr<Window> window =
        display->OpenWindow({"scene", {0, 0, 800, 600}, true, true}, &error);
    if (!window) std::exit(3);
    window->Show(true);
    int w = 0, h = 0;
    if (!x.CurrentMode(&w, &h) || w != 800) std::exit(4);
    window.release();  // exit() destroys none of the program's objects
    display.release();
    std::exit(0);
}

TEST_F(ModeSwitchTest, ModeGoesBackWhenTheProgramExits) {
    display_.reset();  // the child starts SDL's video itself
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(SwitchModeAndExit(), testing::ExitedWithCode(0), "");
    ExpectMode(1024, 768);
}

// Gamma and vertical sync -------------------------------------------------------------------

TEST_F(SdlDisplayTest, XvfbHasNoRampInUseAndNoSwapControl) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    GammaRamp ramp{};
    EXPECT_FALSE(window->GetGammaRamp(&ramp));
    for (size_t k = 0; k < 256; ++k) ramp[k] = ramp[256 + k] = ramp[512 + k] = uint16_t(k * 256);
    EXPECT_FALSE(window->SetGammaRamp(ramp));
    EXPECT_EQ(x_.ReadGamma(), std::vector<uint16_t>(3 * 256, 0)) << "Xvfb's own ramp untouched";
    EXPECT_FALSE(window->SetSwapInterval(1));
}

// Xvfb keeps a ramp loaded into its CRTC, so a user's calibration can be stood in for.
TEST_F(SdlDisplayTest, ReadsAndLoadsTheRampOfTheWindowsDisplay) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<uint16_t> calibration(3 * 256);
    for (size_t c = 0; c < 3; ++c)
        for (size_t k = 0; k < 256; ++k) calibration[c * 256 + k] = uint16_t(k * (200 + c * 20));
    ASSERT_TRUE(x_.LoadGamma(calibration));

    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);
    GammaRamp read{};
    ASSERT_TRUE(window->GetGammaRamp(&read));
    EXPECT_EQ(std::vector<uint16_t>(read.begin(), read.end()), calibration);

    GammaRamp ours{};
    for (size_t k = 0; k < 3 * 256; ++k) ours[k] = uint16_t((k % 256) * 256);
    ASSERT_TRUE(window->SetGammaRamp(ours));
    EXPECT_EQ(x_.ReadGamma(), std::vector<uint16_t>(ours.begin(), ours.end()));
}

// Real hardware has ramps of other sizes: what is read and loaded is resampled.
TEST(GammaResample, DeviceRampsOfOtherSizes) {
    for (size_t size : {256u, 1024u, 4096u, 2u}) {
        SCOPED_TRACE(size);
        std::vector<uint16_t> device(3 * size);
        for (size_t i = 0; i < size; ++i)
            device[i] = device[size + i] = device[2 * size + i] = uint16_t(i * 65535 / (size - 1));
        const GammaRamp ramp =
            RampFromDevice(device.data(), device.data() + size, device.data() + 2 * size, size);
        EXPECT_EQ(ramp[0], 0);
        EXPECT_EQ(ramp[255], 65535);
        if (size >= 256) {
            for (size_t k = 0; k < 256; ++k) EXPECT_NEAR(ramp[k], k * 257, 65535.0 / size);
        }

        std::vector<uint16_t> back(3 * size);
        RampToDevice(ramp, size, back.data(), back.data() + size, back.data() + 2 * size);
        if (size >= 256) {
            for (size_t i = 0; i < size; ++i) EXPECT_NEAR(back[i], device[i], 65535.0 / 255);
        }
        EXPECT_EQ(back[0], 0);
        EXPECT_EQ(back[size - 1], 65535);
    }
}

TEST(GammaResample, FlatChannelsAreNoRampInUse) {
    GammaRamp ramp{};
    EXPECT_FALSE(RampInUse(ramp));  // all zeros: what Xvfb reports
    for (size_t k = 0; k < 3 * 256; ++k) ramp[k] = uint16_t((k % 256) * 256);
    EXPECT_TRUE(RampInUse(ramp));
    std::fill(ramp.begin() + 256, ramp.begin() + 512, 40000);  // green stuck at one level
    EXPECT_FALSE(RampInUse(ramp));
}

// Without X and messages ------------------------------------------------------------------

TEST(SdlDisplayWithoutX, OpenDisplayFailsWithTheReason) {
    const char* saved = std::getenv("DISPLAY");
    const std::string previous = saved ? saved : "";
    struct Case {
        const char* display;  // null: unset
        const char* reason;
    };
    for (const Case& c : {Case{nullptr, "DISPLAY is not set"}, Case{"", "DISPLAY is not set"},
                          Case{":64999", ":64999"}}) {
        SCOPED_TRACE(c.display ? c.display : "(unset)");
        if (c.display) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        std::string error;
        EXPECT_FALSE(OpenDisplay(&error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    if (saved) {
        setenv("DISPLAY", previous.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

TEST_F(SdlDisplayTest, MessagesBecomeDialogsWhenAsked) {
    Start({{640, 480}});
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<Window> window = OpenShown(0, true, "scene");
    ASSERT_TRUE(window);

    // Off: the text goes to stderr only, and nothing waits for the user.
    testing::internal::CaptureStderr();
    ShowMessageBox("first text", "Orvello dialog test");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("first text"), std::string::npos);
    EXPECT_FALSE(x_.FindWindow("Orvello dialog test"));

    UseDialogsForMessages(true);
    testing::internal::CaptureStderr();
    std::thread user([&] {
        // Waits for the dialog, then closes it the way a window manager would.
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            const auto dialog = x_.FindWindow("Orvello dialog test");
            if (dialog && dialog->mapped) {
                x_.RequestClose("Orvello dialog test");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no dialog appeared";
        std::exit(1);  // the dialog would wait for ever
    });
    ShowMessageBox("second text", "Orvello dialog test");
    user.join();
    UseDialogsForMessages(false);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("second text"), std::string::npos);
}

}  // namespace
}  // namespace orv::platform
