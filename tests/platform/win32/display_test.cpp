// The Win32 display service under Wine on an X server: monitors and modes, a full-screen GL
// window drawn and read back, plain black windows, input injected with SendInput, gamma,
// cursor, another program's window (played by a window this test makes) and the picture window.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/win32/win32_monitors.h"
#include "resources/gl_api.h"

namespace orv::platform {
namespace {

// Returns null when the display cannot be opened, and records a non-fatal failure with the error
// text, so each test follows the call with ASSERT_TRUE to stop at that point.
std::unique_ptr<Display> Open() {
    std::string error;
    std::unique_ptr<Display> display = OpenDisplay(&error);
    EXPECT_TRUE(display) << error;
    return display;
}

// Opens a full-screen GL window over the first entry of Displays(), which the first test checks is
// the primary at the origin. Displays() must not be empty, because front() is read unchecked. The
// title "scene" is what EndOfSessionRequestsStop looks the window up by.
std::unique_ptr<Window> OpenScene(Display& display) {
    WindowOptions options;
    options.title = "scene";
    options.rect = display.Displays().front().rect;
    options.fullscreen = true;
    options.openGL = true;
    std::string error;
    std::unique_ptr<Window> window = display.OpenWindow(options, &error);
    EXPECT_TRUE(window) << error;
    return window;
}

// Events that arrive within a short while (SendInput reaches the queue through the server).
std::vector<Event> Drain(Display& display, std::chrono::milliseconds wait = std::chrono::milliseconds(300)) {
    // Keeps polling until the deadline instead of stopping at the first empty poll, because
    // injected input can land after the queue has looked empty. The default 300 ms gives about 60
    // rounds of 5 ms. Anything arriving later stays queued for the next Drain.
    std::vector<Event> events;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
        Event event;
        while (display.PollEvent(&event)) events.push_back(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return events;
}

// Keeps the original order, so positions such as presses.back() or presses[0] still refer to the
// last or first event of that kind.
std::vector<Event> Only(const std::vector<Event>& events, Event::Kind kind) {
    std::vector<Event> kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                 [&](const Event& e) { return e.kind == kind; });
    return kept;
}

// Fills in both the virtual key and its scan code from the current layout, so a receiver reading
// either one sees the same key.
INPUT Key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Presses `vk` with the modifier keys in `held` down around it.
void Press(std::vector<WORD> held, WORD vk) {
    // The whole sequence goes into one array and one SendInput call, so nothing else is injected
    // between its keys. For example, held {Shift} with 'A' gives Shift down, A down, A up, Shift
    // up.
    std::vector<INPUT> inputs;
    for (WORD m : held) inputs.push_back(Key(m, false));
    inputs.push_back(Key(vk, false));
    inputs.push_back(Key(vk, true));
    // `held` was passed by value, so reversing it leaves the caller's KeyCase untouched. For
    // {Ctrl, Shift} the release order becomes Shift, then Ctrl.
    std::reverse(held.begin(), held.end());
    for (WORD m : held) inputs.push_back(Key(m, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Without MOUSEEVENTF_ABSOLUTE, dx and dy stay 0, so button inputs act wherever the cursor already
// is.
INPUT Mouse(DWORD flags, int x = 0, int y = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Absolute positions are in 0..65535 over the primary display.
        input.mi.dx = (x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
        input.mi.dy = (y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    }
    return input;
}

// Takes primary-screen pixels, which match window coordinates for the scene window because that
// window sits at the origin.
void MoveTo(int x, int y) {
    INPUT move = Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
    SendInput(1, &move, sizeof move);
}

TEST(Win32Display, ListsTheDesktopsDisplaysAndTheirModes) {
    auto display = Open();
    ASSERT_TRUE(display);
    const std::vector<DisplayInfo> displays = display->Displays();
    ASSERT_FALSE(displays.empty());
    const DisplayInfo& primary = displays.front();
    // The primary display must come first in the list, and its rectangle and mode must match the
    // system metrics.
    EXPECT_TRUE(primary.primary);
    EXPECT_EQ(primary.rect.left, 0);
    EXPECT_EQ(primary.rect.top, 0);
    EXPECT_EQ(primary.rect.width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(primary.rect.height(), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(primary.mode.width, primary.rect.width());
    EXPECT_EQ(primary.mode.height, primary.rect.height());
    EXPECT_GT(primary.mode.bitsPerPixel, 0);
    EXPECT_FALSE(primary.name.empty());
    // Only the first entry may be flagged primary.
    for (size_t i = 1; i < displays.size(); ++i) EXPECT_FALSE(displays[i].primary);

    // Both ways of finding the displays agree.
    const auto byMonitors = ListWin32Monitors(MonitorSource::kMonitorFunctions);
    const auto byDevices = ListWin32Monitors(MonitorSource::kDisplayDevices);
    // The two lists are compared by position, so both sources must report displays in the same
    // order. Their sizes are checked first so the loop can index both lists.
    ASSERT_EQ(byMonitors.size(), byDevices.size());
    for (size_t i = 0; i < byMonitors.size(); ++i) {
        EXPECT_EQ(byMonitors[i].device, byDevices[i].device);
        // Only the right and bottom edges and the device name are compared here.
        EXPECT_EQ(byMonitors[i].info.rect.right, byDevices[i].info.rect.right);
        EXPECT_EQ(byMonitors[i].info.rect.bottom, byDevices[i].info.rect.bottom);
    }

    const std::vector<DisplayMode> modes = display->Modes(0);
    ASSERT_FALSE(modes.empty());
    EXPECT_TRUE(std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
        return m.width == primary.mode.width && m.height == primary.mode.height;
    }));
    for (const DisplayMode& m : modes) EXPECT_NE(m.refreshHz, 1);  // "default" reads as 0
    // Asking for the modes of one index past the last display gives an empty list rather than an
    // error.
    EXPECT_TRUE(display->Modes(displays.size()).empty());
}

TEST(Win32Display, RefusedModesChangeNothingAndRestoringIsAlwaysSafe) {
    auto display = Open();
    ASSERT_TRUE(display);
    const DisplayInfo before = display->Displays().front();
    display->RestoreModes();  // nothing switched yet
    // An odd size, an all-zero mode and an out-of-range display index must each be refused.
    EXPECT_FALSE(display->SwitchMode(0, {123, 45, 32, 0}));
    EXPECT_FALSE(display->SwitchMode(0, {0, 0, 0, 0}));
    EXPECT_FALSE(display->SwitchMode(99, before.mode));
    // The current mode may or may not be accepted again (Wine refuses every switch).
    display->SwitchMode(0, before.mode);
    // A second RestoreModes has nothing left to undo and must still leave the mode as it was.
    display->RestoreModes();
    display->RestoreModes();
    const DisplayInfo after = display->Displays().front();
    EXPECT_EQ(after.mode.width, before.mode.width);
    EXPECT_EQ(after.mode.height, before.mode.height);
}

TEST(Win32Display, SceneWindowCoversItsDisplayWithTheContextTheSaverNeeds) {
    auto display = Open();
    ASSERT_TRUE(display);
    const DisplayInfo primary = display->Displays().front();
    // A smaller rectangle on the display still gives a window over all of it.
    WindowOptions options;
    options.rect = {0, 0, primary.rect.width() / 2, primary.rect.height() / 2};
    options.fullscreen = true;
    options.openGL = true;
    std::string error;
    auto window = display->OpenWindow(options, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_NE(window->id(), 0u);
    // The window spans the whole display even though the requested rectangle covered only a
    // quarter of it.
    EXPECT_EQ(window->width(), primary.rect.width());
    EXPECT_EQ(window->height(), primary.rect.height());
    window->Show(true);
    // The glGet queries below read whichever context is current, so this call must succeed first.
    ASSERT_TRUE(window->MakeCurrent());

    GLint bits[5] = {};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[3]);
    glGetIntegerv(GL_STENCIL_BITS, &bits[4]);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    // The expected format is 8 bits per colour channel, at least 24 bits of depth, 8 of stencil,
    // and double buffering.
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_GE(bits[3], 24);
    EXPECT_EQ(bits[4], 8);
    EXPECT_TRUE(doubleBuffered);
    // Wine on llvmpipe has WGL_EXT_swap_control (it does not pace on an X server without vsync).
    EXPECT_TRUE(window->SetSwapInterval(1));
    // Setting the interval back to 0 leaves the window unpaced for the drawing that follows.
    EXPECT_TRUE(window->SetSwapInterval(0));

    // Drawn and read back before the swap: the back buffer holds the frame.
    glViewport(0, 0, window->width(), window->height());
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL places the scissor origin at the bottom-left, so the 16x16 red square covers the pixel
    // read at (2, 2).
    glScissor(0, 0, 16, 16);  // bottom-left corner in red
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    uint8_t centre[4] = {}, corner[4] = {};
    // The buffers have not been swapped yet, so the frame is read from the back buffer.
    glReadBuffer(GL_BACK);
    glReadPixels(window->width() / 2, window->height() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 centre);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25. The tolerance of 1 accepts either
    // rounding of each.
    EXPECT_NEAR(centre[0], 64, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_NEAR(centre[2], 191, 1);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0);
    // Checks that none of the calls above raised a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    window->Swap();

    int32_t w = 0, h = 0;
    // Queries the live size of the window, as opposed to the width() stored when it was opened.
    EXPECT_TRUE(window->CurrentSize(&w, &h));
    EXPECT_EQ(w, window->width());
}

TEST(Win32Display, BlackWindowHasItsSizeAndNoContext) {
    auto display = Open();
    ASSERT_TRUE(display);
    WindowOptions options;
    options.rect = {40, 30, 340, 230};
    std::string error;
    auto window = display->OpenWindow(options, &error);
    ASSERT_TRUE(window) << error;
    // The rectangle is left, top, right, bottom, so {40, 30, 340, 230} gives 340 − 40 = 300 by 230
    // − 30 = 200.
    EXPECT_EQ(window->width(), 300);
    EXPECT_EQ(window->height(), 200);
    // Without openGL there is no context, so both MakeCurrent and SetSwapInterval report failure.
    EXPECT_FALSE(window->MakeCurrent());
    EXPECT_FALSE(window->SetSwapInterval(1));
    window->Swap();  // nothing to swap: does nothing
    window->Show(false);
    Drain(*display, std::chrono::milliseconds(50));  // painted from the queue
    // The screen point (90, 70) lies inside the window. GetPixel then reads (50, 40) in the
    // window's own coordinates, which is the same spot when the window has no frame.
    HWND hwnd = WindowFromPoint(POINT{90, 70});
    ASSERT_TRUE(hwnd);
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(dc, 50, 40), RGB(0, 0, 0));
    ReleaseDC(hwnd, dc);

    // A rectangle with zero width must be refused and must come with an error text.
    options.rect = {0, 0, 0, 10};
    EXPECT_FALSE(display->OpenWindow(options, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Win32Display, KeysAndButtonsBecomeEvents) {
    auto display = Open();
    ASSERT_TRUE(display);
    auto window = OpenScene(*display);
    ASSERT_TRUE(window);
    window->Show(true);
    // Clears the events caused by showing the window, so the counts below see only injected input.
    Drain(*display, std::chrono::milliseconds(100));

    struct KeyCase {
        std::vector<WORD> held;
        WORD vk;
        uint32_t key;
        uint32_t modifiers;
    };
    const KeyCase keys[] = {
        {{}, 'A', 'a', 0},
        {{VK_SHIFT}, 'A', 'a', kModShift},  // named as typed without Shift
        {{VK_SHIFT}, '1', '1', kModShift},
        {{}, VK_SPACE, ' ', 0},
        {{}, VK_ESCAPE, kKeyEscape, 0},
        {{}, VK_RETURN, kKeyReturn, 0},
        {{}, VK_BACK, kKeyBackspace, 0},
        {{}, VK_TAB, kKeyTab, 0},
        {{}, VK_F5, kKeyF1 + 4, 0},
        {{VK_CONTROL}, 'C', 'c', kModCtrl},
        {{VK_MENU}, 'X', 'x', kModAlt},      // arrives as a system key
        {{VK_MENU}, VK_F4, kKeyF1 + 3, kModAlt},  // Alt+F4 does not close the window
        {{}, VK_F10, kKeyF1 + 9, 0},          // a system key without Alt
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.key);
        Press(c.held, c.vk);
        // Each case is drained on its own, so its events cannot mix with those of the next case.
        const std::vector<Event> events = Drain(*display);
        // No key combination, Alt+F4 included, may turn into a close request.
        EXPECT_TRUE(Only(events, Event::Kind::kCloseRequest).empty());
        const std::vector<Event> presses = Only(events, Event::Kind::kKeyPress);
        // The modifier keys come as presses of their own, of codes from kKeyOther up.
        ASSERT_EQ(presses.size(), c.held.size() + 1);
        for (size_t i = 0; i < c.held.size(); ++i) EXPECT_GE(presses[i].key, kKeyOther);
        const Event& press = presses.back();
        EXPECT_EQ(press.key, c.key);
        EXPECT_EQ(press.modifiers, c.modifiers);
        // Each press must name the scene window as its target.
        EXPECT_EQ(press.window, window->id());
        EXPECT_FALSE(press.repeat);
    }

    // Held down: the second press is a repeat.
    INPUT down[2] = {Key('Q', false), Key('Q', false)};
    // Two downs of Q with no up between them look like a key held until it repeats.
    SendInput(2, down, sizeof(INPUT));
    INPUT up = Key('Q', true);
    SendInput(1, &up, sizeof up);
    const std::vector<Event> held = Only(Drain(*display), Event::Kind::kKeyPress);
    // The up produces no press, so exactly two presses remain: the first fresh, the second a
    // repeat.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_FALSE(held[0].repeat);
    EXPECT_TRUE(held[1].repeat);

    struct ButtonCase {
        DWORD down, up;
        MouseButton button;
    };
    const ButtonCase buttons[] = {
        {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MouseButton::kLeft},
        {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, MouseButton::kRight},
        {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, MouseButton::kMiddle},
    };
    // The cursor is placed once. The clicks below carry no position, so every press reports (200,
    // 150).
    MoveTo(200, 150);
    Drain(*display);
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(static_cast<int>(c.button));
        // Down and up go in one call, and only the down counts as a kButtonPress.
        INPUT click[2] = {Mouse(c.down), Mouse(c.up)};
        SendInput(2, click, sizeof(INPUT));
        const std::vector<Event> presses = Only(Drain(*display), Event::Kind::kButtonPress);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0].button, c.button);
        EXPECT_EQ(presses[0].x, 200);
        EXPECT_EQ(presses[0].y, 150);
        EXPECT_EQ(presses[0].modifiers, 0u);
        EXPECT_EQ(presses[0].window, window->id());
    }
    // A click with Ctrl held carries it.
    INPUT ctrlClick[4] = {Key(VK_CONTROL, false), Mouse(MOUSEEVENTF_LEFTDOWN),
                          Mouse(MOUSEEVENTF_LEFTUP), Key(VK_CONTROL, true)};
    // Ctrl goes down before the click and comes up after it. Its own key events are filtered out,
    // leaving one button press that carries kModCtrl.
    SendInput(4, ctrlClick, sizeof(INPUT));
    const std::vector<Event> clicks = Only(Drain(*display), Event::Kind::kButtonPress);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].modifiers, kModCtrl);
}

TEST(Win32Display, MotionIsReportedOnceAndAWarpIsNotMotion) {
    auto display = Open();
    ASSERT_TRUE(display);
    auto window = OpenScene(*display);
    ASSERT_TRUE(window);
    window->Show(true);
    Drain(*display, std::chrono::milliseconds(100));

    MoveTo(300, 200);
    // A single absolute move must give exactly one motion event, at the target point.
    std::vector<Event> moves = Only(Drain(*display), Event::Kind::kMouseMotion);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 300);
    EXPECT_EQ(moves[0].y, 200);
    EXPECT_EQ(moves[0].window, window->id());

    window->WarpCursor(window->width() / 2, window->height() / 2);
    // Moving the cursor from the program side must produce no motion event.
    EXPECT_TRUE(Only(Drain(*display), Event::Kind::kMouseMotion).empty());
    POINT where{};
    GetCursorPos(&where);
    // The cursor position is in screen coordinates and equals the window coordinates because the
    // scene window starts at the origin.
    EXPECT_EQ(where.x, window->width() / 2);
    EXPECT_EQ(where.y, window->height() / 2);

    // A real move 24 pixels to the right after the warp must be reported again, exactly once.
    MoveTo(window->width() / 2 + 24, window->height() / 2);
    moves = Only(Drain(*display), Event::Kind::kMouseMotion);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, window->width() / 2 + 24);
}

TEST(Win32Display, CloseAndQuitBecomeCloseRequests) {
    auto display = Open();
    ASSERT_TRUE(display);
    auto first = OpenScene(*display);
    WindowOptions options;
    options.rect = {0, 0, 50, 50};
    std::string error;
    auto second = display->OpenWindow(options, &error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_NE(first->id(), second->id());

    // The close request must carry second's id, so the window found by this class name has to
    // belong to the second window opened.
    HWND hwnd = FindWindowA("FakeMonitor", nullptr);
    ASSERT_TRUE(hwnd);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    std::vector<Event> closes = Only(Drain(*display), Event::Kind::kCloseRequest);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].window, second->id());
    EXPECT_TRUE(IsWindow(hwnd));  // closing is left to the caller

    // WM_QUIT goes to this thread's queue rather than to any window. The display reports it as a
    // close request of the first window.
    PostQuitMessage(0);
    closes = Only(Drain(*display), Event::Kind::kCloseRequest);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].window, first->id());
}

// Logging off or shutting down reaches a windowed program only through its windows: the run is
// asked to stop the way a stop signal asks it, and the session is allowed to end.
TEST(Win32Display, EndOfSessionRequestsStop) {
    auto display = Open();
    ASSERT_TRUE(display);
    auto window = OpenScene(*display);
    ASSERT_TRUE(window);
    // Looked up by the title OpenScene gave it.
    HWND hwnd = FindWindowA(nullptr, "scene");
    ASSERT_TRUE(hwnd);
    // The stop flag must read false beforehand, so the change can be traced to the message below.
    ASSERT_FALSE(StopRequested());
    // SendMessageA is delivered synchronously. A nonzero result lets the session end.
    EXPECT_TRUE(SendMessageA(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_TRUE(StopRequested());
}

// Gamma ramps: Wine refuses both calls; a system that reads a ramp also takes one back.
TEST(Win32Display, GammaRampCallsSucceedOrFailTogether) {
    auto display = Open();
    ASSERT_TRUE(display);
    auto window = OpenScene(*display);
    ASSERT_TRUE(window);
    GammaRamp ramp{};
    // Whether a ramp can be read decides what setting one must return.
    const bool readable = window->GetGammaRamp(&ramp);
    GammaRamp identity{};
    // i % 256 restarts the values every 256 entries, so each 256-entry run gets 0, 256, …, 65280.
    // For example, i = 1 gives 256 and i = 255 gives 65280.
    for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<uint16_t>((i % 256) * 256);
    EXPECT_EQ(window->SetGammaRamp(identity), readable);
}

int CursorCount() {
    // ShowCursor returns the counter after its change, so one less is the counter before it. The
    // following FALSE call undoes the increment. For example, a counter of 0 returns 1, which
    // gives 0.
    const int count = ::ShowCursor(TRUE) - 1;
    ::ShowCursor(FALSE);
    return count;
}

TEST(Win32Display, CursorIsHiddenOnceAndShownAgainWhenTheDisplayGoes) {
    // Read before the display exists, so the check after the block shows whether destroying the
    // display restores the cursor.
    const int before = CursorCount();
    {
        auto display = Open();
        ASSERT_TRUE(display);
        display->HideCursor();
        display->HideCursor();
        // Two HideCursor calls lower the counter only once.
        EXPECT_EQ(CursorCount(), before - 1);
        display->ShowCursor();
        EXPECT_EQ(CursorCount(), before);
        display->ShowCursor();
        // A second ShowCursor with the cursor already shown changes nothing.
        EXPECT_EQ(CursorCount(), before);
        // Left hidden on purpose, so leaving the block must bring the count back.
        display->HideCursor();
    }
    EXPECT_EQ(CursorCount(), before);
}

// Another program's window, played by a plain window of this test.
TEST(Win32Display, ForeignWindowIsDrawnIntoAndLeftAlone) {
    auto display = Open();
    ASSERT_TRUE(display);
    // A visible 160x120 popup at (10, 10) serves as the host window.
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 10, 10, 160, 120,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host);
    std::string error;
    auto window = display->OpenForeignWindow(reinterpret_cast<uintptr_t>(host), &error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->width(), 160);
    EXPECT_EQ(window->height(), 120);
    EXPECT_TRUE(window->MakeCurrent());
    GammaRamp ramp{};
    // Gamma is refused on a window that belongs to someone else.
    EXPECT_FALSE(window->GetGammaRamp(&ramp));
    EXPECT_FALSE(window->SetGammaRamp(ramp));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    // Read before the swap, from inside the area just cleared to green.
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    window->Swap();

    window.reset();
    EXPECT_TRUE(IsWindow(host));  // never destroyed by us
    window = display->OpenForeignWindow(reinterpret_cast<uintptr_t>(host), &error);
    ASSERT_TRUE(window) << error;  // the pixel format set before is used again
    // The host is destroyed while the wrapper is still open, after which the size query must fail.
    DestroyWindow(host);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(window->CurrentSize(&w, &h));
    window.reset();

    // A value that names no window must be refused, with "no window" in the error text.
    EXPECT_FALSE(display->OpenForeignWindow(0x7654321, &error));
    EXPECT_NE(error.find("no window"), std::string::npos);
}

// The picture fills the window keeping its proportions (a 5:3 picture in a 4:3 window meets its
// sides, 72 rows high from row 9), black above and below, until the parent goes.
TEST(Win32Display, PictureWindowFillsItsWindowAndEndsWithItsParent) {
    auto display = Open();
    ASSERT_TRUE(display);
    // The parent's client area is 120x90, a 4:3 shape.
    HWND parent = CreateWindowExA(0, "STATIC", "panel", WS_POPUP | WS_VISIBLE, 300, 300, 120, 90,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(parent);
    Picture picture;
    picture.width = 5;  // rows of 15 bytes: padded to 16 in the bitmap
    picture.height = 3;
    for (int i = 0; i < picture.width * picture.height; ++i) {
        // Red and green are the same for every pixel, and blue is the pixel's index from 0 to 14,
        // so only blue can vary under scaling.
        picture.rgb.insert(picture.rgb.end(), {200, 100, static_cast<uint8_t>(i)});
    }
    std::string error;
    auto window = display->OpenPictureWindow(reinterpret_cast<uintptr_t>(parent), picture, &error);
    ASSERT_TRUE(window) << error;
    // Wait returns true while the parent still exists and false once it is gone.
    EXPECT_TRUE(window->Wait(0.05));
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_TRUE(child);
    RECT area{};
    GetClientRect(child, &area);
    EXPECT_EQ(area.right, 120);
    EXPECT_EQ(area.bottom, 90);
    // Scaled to the full width, 120 / 5 = 24 per pixel, so the height is 3 × 24 = 72. That leaves
    // (90 − 72) / 2 = 9 rows above, so the picture covers rows 9 to 80.
    const PicturePlace place = FitPicture(picture.width, picture.height, 120, 90);
    ASSERT_EQ(place.y, 9);
    ASSERT_EQ(place.height, 72);
    HDC dc = GetDC(child);
    // Red and green are the same all over the picture, whatever the scaling averages.
    for (const auto& [x, y] : {std::pair{1, 10}, {60, 45}, {118, 79}}) {
        const COLORREF c = GetPixel(dc, x, y);
        EXPECT_NEAR(GetRValue(c), 200, 2) << x << "," << y;
        EXPECT_NEAR(GetGValue(c), 100, 2) << x << "," << y;
    }
    // Row 4 is above row 9 and row 85 is below row 81, so both fall in the black bars.
    EXPECT_EQ(GetPixel(dc, 60, 4), RGB(0, 0, 0)) << "the bar above";
    EXPECT_EQ(GetPixel(dc, 60, 85), RGB(0, 0, 0)) << "the bar below";
    ReleaseDC(child, dc);

    // Destroying the parent also destroys the child, which is what makes the next Wait return
    // false.
    DestroyWindow(parent);
    EXPECT_FALSE(window->Wait(0.01));
    window.reset();

    // A parent handle of 0 must be refused, with an error text.
    EXPECT_FALSE(display->OpenPictureWindow(0, picture, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace orv::platform
