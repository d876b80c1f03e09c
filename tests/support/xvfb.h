// A private X server for tests that open windows, and a client of it that injects input
// (XTest), finds windows and reads the screen back.
//
//   class MyTest : public testing::Test {
//   protected:
//       void SetUp() override { test::StartXvfbOrSkip(server_, {{1024, 768}}); }
//       test::XvfbServer server_;
//   };
//
// The server picks a free display number itself (-displayfd), so tests may run in parallel
// with each other and with other X servers. DISPLAY is set for the test process and the
// programs it starts, and put back when the server stops. The server dies with the test
// process even when that crashes.
//
// Link the test with orvello_test_xvfb. No X11 type appears here: Xlib's macros (None, Bool,
// Status...) stay out of the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

struct XvfbScreen {
    int width = 0, height = 0;
};

class XvfbServer {
  public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Whether an Xvfb program is on the PATH.
    static bool Installed();

    // Starts Xvfb with one 24-bit X screen per entry of `screens` (joined into one desktop when
    // `xinerama` is set; without it they are separate X screens :N.0, :N.1...) and waits until
    // it accepts connections. False with `error` set (including the server's own last words)
    // when it does not come up within a few seconds.
    bool Start(const std::vector<XvfbScreen>& screens, bool xinerama, std::string* error);
    // Ends the server and puts back the DISPLAY the process had. Also done by the destructor.
    void Stop();

    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }  // ":N"

  private:
    int pid_ = -1;
    std::string display_;
    std::optional<std::string> previousDisplay_;
    std::string logPath_;
};

// For a fixture's SetUp (or a test body): skips the test when Xvfb is not installed; a server
// that is installed but does not start fails the test.
inline void StartXvfbOrSkip(XvfbServer& server, const std::vector<XvfbScreen>& screens,
                            bool xinerama = false) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    std::string error;
    ASSERT_TRUE(server.Start(screens, xinerama, &error)) << error;
}

// A top-level window as the X server sees it.
struct XWindowInfo {
    uint64_t id = 0;
    int x = 0, y = 0;  // on the root window
    int width = 0, height = 0;
    int depth = 0;  // bits per pixel of its visual
    bool mapped = false;
};

// RGBA pixels, rows from the top down.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y) as 0xRRGGBB.
    uint32_t Rgb(int x, int y) const;
    // How many pixels of the rectangle are not 0xRRGGBB `rgb`.
    int CountOther(int left, int top, int right, int bottom, uint32_t rgb) const;
    // False with `error` set when the file cannot be written.
    bool SavePng(const std::string& path, std::string* error) const;
};

// A connection of the test's own to the server in $DISPLAY, for what a user or a window
// manager would do. Every input call waits until the server has handled it.
class XClient {
  public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // False with `error` set when there is no server or it lacks the XTest extension.
    bool Open(std::string* error);

    // Presses and releases the key named by its X keysym ("a", "1", "F10", "Escape", "Home"),
    // holding the modifier keys named in `held` ("Alt_L", "Shift_L", "Control_L", "Super_L")
    // around it. `holdMs` keeps the key down that long (the server's auto-repeat starts after
    // about 660 ms). False when the keyboard map has no such key.
    bool TypeKey(const std::string& keysym, const std::vector<std::string>& held = {},
                 int holdMs = 0);
    // Presses and releases pointer button `button` (1 left, 2 middle, 3 right, 4 and 5 the
    // wheel) where the pointer is, with the modifier keys in `held` down.
    bool Click(int button, const std::vector<std::string>& held = {});
    // Presses (`down`) or releases pointer button `button` alone, for drags.
    void Button(int button, bool down);
    // Moves the pointer to (x, y) on the root window.
    void MoveTo(int x, int y);
    // Where the pointer is on the root window.
    void PointerAt(int* x, int* y);
    // Whether the pointer's cursor shows any pixel where it is now (XFixes).
    bool CursorVisible();

    // The first mapped or unmapped window, at any depth, whose name is `title`.
    std::optional<XWindowInfo> FindWindow(const std::string& title);
    // Asks the window to close, as a window manager does for its close button
    // (WM_DELETE_WINDOW). False when there is no such window.
    bool RequestClose(const std::string& title);
    // The window that window `id` asks to be kept above (WM_TRANSIENT_FOR), 0 for none.
    uint64_t TransientFor(uint64_t id);

    // Windows of the test's own, as a screen-saver daemon or a settings panel makes them for a
    // program to draw into. CreateWindow maps a top-level window named `title` at (x, y) on the
    // root window (there is no window manager to move it), filled with `background` (0xRRGGBB),
    // and returns its id (0 when it could not be made). The others act on such an id and wait
    // until the server has done it.
    uint64_t CreateWindow(const std::string& title, int x, int y, int width, int height,
                          uint32_t background = 0x000000);
    void ResizeWindow(uint64_t id, int width, int height);
    void DestroyWindow(uint64_t id);
    // Ids of the windows inside window `id` (one level down), in stacking order.
    std::vector<uint64_t> Children(uint64_t id);

    // Display modes and brightness ramps of the first RandR output and its CRTC. Xvfb starts
    // with one mode (its screen's size) but switches to modes added here for real; it keeps a
    // ramp loaded into it (all zeros at first) without applying it to the pixels.
    bool AddMode(int width, int height);
    bool CurrentMode(int* width, int* height);
    bool LoadGamma(const std::vector<uint16_t>& rgb);  // red, then green, then blue
    std::vector<uint16_t> ReadGamma();

    // The root window's pixels in the rectangle (the whole root when `width` is 0).
    Screenshot ReadRoot(int left = 0, int top = 0, int width = 0, int height = 0);

    // The connection, for tests that need Xlib themselves (cast to Display*).
    void* display() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// When ORVELLO_TEST_SCREENSHOTS names a folder, writes the shot there as `name`.png so that a
// person can look at it; otherwise does nothing. Returns the path written, or "".
std::string KeepScreenshot(const Screenshot& shot, const std::string& name);

// A picture for tests of pictures shown scaled: four flat quarters, red, green, blue and yellow
// from the top left, reading across. No theme or scene draws these colours, so where they show
// the picture is. RGB, 3 bytes a pixel, rows from the top down.
std::vector<uint8_t> QuartersPicture(int width, int height);

// Checks (as test failures) that the quarters picture of `width` x `height` pixels fills the
// area it is shown in keeping its proportions: in the rectangle from (left, top) to (right,
// bottom) of `shot`, the area is where black or the picture's colours are; the picture meets the
// area's sides or its top and bottom, lies centred the other way, keeps its proportions to a
// pixel's rounding, is the right way round, and the rest of the area is black. Returns the
// area's size as found (0 x 0 when no picture shows).
void ExpectPictureFills(const Screenshot& shot, int left, int top, int right, int bottom,
                        int width, int height, int* area_width, int* area_height);

}  // namespace orv::test
