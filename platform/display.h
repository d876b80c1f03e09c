// The display service of the windowed saver: the displays and their modes, windows with an
// OpenGL context, the cursor and the input events.
//
// The saver uses it like this: OpenDisplay; Displays() to learn the screens (primary first);
// SwitchMode on the primary when the settings ask for a mode of their own; HideCursor; one
// window per display (the scene's window with a GL context on the primary, plain black ones on
// the others); then every frame PollEvent until it returns false, draw, Swap. At the end: the
// identity gamma ramp, RestoreModes, ShowCursor, the windows destroyed.
//
// A backend implements Display and Window and defines OpenDisplay. Everything runs on the
// thread that opened the display. Nothing here fails loudly: a refused request returns false
// and the saver carries on, as it does when a driver lacks a feature.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {

// A rectangle on the virtual screen (all displays side by side), in pixels. Right and bottom
// are exclusive: width = right - left.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct DisplayMode {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 0;  // 0 in a request: keep the current depth
    int32_t refreshHz = 0;     // 0 in a request: the driver's choice
};

struct DisplayInfo {
    std::string name;  // the backend's name for it, for messages only
    Rect rect;         // where it lies on the virtual screen; the primary's starts at (0, 0)
    DisplayMode mode;  // its current mode
    bool primary = false;
};

// The brightness ramp: 3 x 256 entries, red, then green, then blue. Entry k maps colour level k
// to an output level; 0 is black and 65535 full. The identity ramp has entry k = k * 256.
using GammaRamp = std::array<uint16_t, 3 * 256>;

// Keys are named by the character they type without Shift (letters lower case, digits, space,
// punctuation), or by one of these codes. Keys with neither get a backend code of at least
// kKeyOther, so every key press is still seen.
enum Key : uint32_t {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyF1 = 0x10001,  // kKeyF1 + n - 1 is F<n>, up to F24
    kKeyOther = 0x20000,
};

// Modifier keys held when a key or button was pressed (bits of Event::modifiers).
enum Modifier : uint32_t {
    kModShift = 1u << 0,
    kModCtrl = 1u << 1,
    kModAlt = 1u << 2,
    kModSuper = 1u << 3,
};

enum class MouseButton { kLeft, kMiddle, kRight, kOther };

struct Event {
    enum class Kind {
        kKeyPress,     // key, modifiers, repeat
        kButtonPress,  // button, modifiers, x, y (the wheel gives no event)
        kMouseMotion,  // x, y: where the pointer is now
        kCloseRequest, // the window manager or the user asked the window to close
    };
    Kind kind = Kind::kKeyPress;
    uint32_t window = 0;  // Window::id() of the window the event came to
    uint32_t key = 0;
    uint32_t modifiers = 0;
    bool repeat = false;  // a key press repeated by holding the key down
    MouseButton button = MouseButton::kLeft;
    int32_t x = 0, y = 0;  // pointer position in the window, pixels from its top-left corner
};

struct WindowOptions {
    std::string title;
    Rect rect;                // position and size on the virtual screen
    bool fullscreen = false;  // borderless, above everything else, covering its display
    // With a double-buffered compatibility-profile OpenGL context (RGBA8, 24-bit depth, 8-bit
    // stencil), made current on creation. Without one the window is plain black.
    bool openGL = false;
};

// A window on a display, with its OpenGL context when asked for one.
class Window {
public:
    virtual ~Window() = default;

    // Tells this window's events apart from those of the others; never 0.
    virtual uint32_t id() const = 0;
    // Size of the drawable area in pixels.
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;

    // Shows the window (created hidden); `focus` gives it the keyboard as well.
    virtual void Show(bool focus) = 0;
    // Makes the window's GL context current; false without one.
    virtual bool MakeCurrent() = 0;
    // Shows what was drawn (buffer swap); waits for the vertical retrace when the swap interval
    // says so.
    virtual void Swap() = 0;
    // 1 waits for the vertical retrace at every swap, 0 never waits. False when the driver does
    // not let us choose (its own setting then applies).
    virtual bool SetSwapInterval(int interval) = 0;

    // The ramp of the display the window is on. False when the display has no ramp we can read
    // or load (X servers without gamma support, for one).
    virtual bool GetGammaRamp(GammaRamp* ramp) = 0;
    virtual bool SetGammaRamp(const GammaRamp& ramp) = 0;

    // Puts the pointer at (x, y) in the window; gives no motion event of its own if the backend
    // can avoid it.
    virtual void WarpCursor(int32_t x, int32_t y) = 0;

    // The size of the drawable area as the system has it now. A window of another program may
    // be resized (or destroyed) by it at any time; false once the window is gone.
    virtual bool CurrentSize(int32_t* width, int32_t* height) {
        *width = this->width();
        *height = this->height();
        return true;
    }
};

// RGB pixels, 3 bytes each, rows from the top down.
//
// Wherever a picture is shown in an area of its own (a dialog's picture control, the preview
// window) it fills that area keeping its proportions: scaled up or down (smoothly, bilinear or
// better) until it meets the area's sides or its top and bottom, centred, and the rest of the
// area black: bars at the left and right when the area is wider than the picture, at the top and
// bottom when it is taller. FitPicture gives where it goes.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A picture's place in an area, in pixels from the area's top-left corner.
struct PicturePlace {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Where a picture of `width` x `height` pixels goes to fill an area of `area_width` x
// `area_height` keeping its proportions (see Picture): the scaled size is rounded to the nearest
// pixel, at least one, and the left-over pixels of an odd margin go to the right or the bottom.
// All zero when the picture or the area is empty.
inline PicturePlace FitPicture(int32_t width, int32_t height, int32_t area_width,
                               int32_t area_height) {
    PicturePlace place;
    if (width <= 0 || height <= 0 || area_width <= 0 || area_height <= 0) return place;
    const int64_t w = width, h = height, aw = area_width, ah = area_height;
    if (w * ah >= h * aw) {  // as wide as the area or wider: it meets the sides
        place.width = area_width;
        place.height = static_cast<int32_t>(std::max<int64_t>(1, (h * aw * 2 + w) / (w * 2)));
    } else {  // taller: it meets the top and bottom
        place.height = area_height;
        place.width = static_cast<int32_t>(std::max<int64_t>(1, (w * ah * 2 + h) / (h * 2)));
    }
    place.x = (area_width - place.width) / 2;
    place.y = (area_height - place.height) / 2;
    return place;
}

// A window of ours inside a window of another program, showing a still picture filling it as
// Picture says (black where the picture does not reach). It lives as long as its parent: when
// the parent goes, so does it.
class PictureWindow {
public:
    virtual ~PictureWindow() = default;
    // Redraws what needs redrawing and waits up to `seconds` for something to happen. False once
    // the window is gone (its parent destroyed).
    virtual bool Wait(double seconds) = 0;
};

// The displays of the machine and the windows on them.
class Display {
public:
    virtual ~Display() = default;

    // Every display attached to the desktop, the primary first, the others in the system's
    // order. Mirrors of another display are left out.
    virtual std::vector<DisplayInfo> Displays() = 0;

    // Every mode display `index` (of Displays()) offers, in the order the system lists them,
    // each with its refresh rate (so one size and depth may come several times). Empty for an
    // unknown index.
    virtual std::vector<DisplayMode> Modes(size_t index) = 0;

    // Switches display `index` (of Displays()) to `mode` for full-screen use. False when the
    // mode is refused; the current mode then stays. Backends that can only change the mode
    // through a full-screen window apply it to the next full-screen window opened on that
    // display.
    virtual bool SwitchMode(size_t index, const DisplayMode& mode) = 0;
    // Puts back the modes that were current before the first SwitchMode.
    virtual void RestoreModes() = 0;

    // Opens a hidden window; null with `error` set when it cannot be made.
    virtual std::unique_ptr<Window> OpenWindow(const WindowOptions& options,
                                               std::string* error) = 0;

    // A GL context (as OpenWindow's) on a window another program made and owns, by the system's
    // id for it; kRootWindow names the desktop's root window. We draw into it at whatever size
    // it has and change nothing else about it: it is never moved, resized, shown, hidden or
    // destroyed by us, its input stays with its owner, and it has no gamma ramp or cursor of
    // ours (those calls refuse). Null with `error` set when the id names no window or no
    // context can draw into it.
    virtual std::unique_ptr<Window> OpenForeignWindow(uint64_t id, std::string* error) = 0;

    // Opens a child window over the whole of window `parent` (another program's), showing
    // `picture` filling it (see Picture). Null with `error` set when `parent` names no window.
    virtual std::unique_ptr<PictureWindow> OpenPictureWindow(uint64_t parent,
                                                             const Picture& picture,
                                                             std::string* error) = 0;

    // Hides the pointer over every window of ours, or shows it again.
    virtual void HideCursor() = 0;
    virtual void ShowCursor() = 0;

    // Takes the next waiting event; false when none waits. Never blocks. Events are passed on
    // as the system gives them: a window that appears under the pointer may get a motion event
    // without the mouse having moved, and telling that apart is the caller's business.
    virtual bool PollEvent(Event* event) = 0;
};

// The id that OpenForeignWindow takes for the root window: no real window has it.
constexpr uint64_t kRootWindow = 0;

// The display service of the backend built in; null with `error` set when there is no display
// to show windows on (no X server, for one).
std::unique_ptr<Display> OpenDisplay(std::string* error);

// While a display is open, the texts of ShowMessageBox (platform/message_box.h) are shown as
// dialogs as well, above our windows; they still go to stderr. Off until asked for: a dialog
// waits for the user to close it, which tests and unattended runs must not do.
void UseDialogsForMessages(bool on);

}  // namespace orv::platform
