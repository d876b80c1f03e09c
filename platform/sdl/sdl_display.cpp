// The display service on SDL2's video subsystem with its X11 driver, helped by an Xlib connection
// of our own (x11_desktop.h) for what SDL gets wrong on X: the monitor list when Xinerama
// screens are not RandR outputs, and the gamma ramps.
//
// Only the video subsystem is started and stopped here, so the music player's use of SDL's audio
// is not disturbed. One video session is shared by the display and all its windows and ends when
// the last of them goes, whatever the order they are destroyed in.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/sdl/x11_embed.h"

namespace orv::platform {
namespace {

std::string SdlError(const std::string& what) {
    const char* reason = SDL_GetError();
    return what + (reason && *reason ? std::string(": ") + reason : std::string());
}

bool Contains(const Rect& rect, int32_t x, int32_t y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

Rect RectOf(const SDL_Rect& r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

class SdlWindow;

// A display as this backend knows it.
struct Screen {
    DisplayInfo info;   // rectangle relative to the primary display
    Rect root;          // rectangle on the X root window
    int sdlIndex = -1;  // SDL's display with the same rectangle; -1 when SDL does not list it
};

// SDL's video subsystem and our X connection, alive while a display or window of ours is.
struct VideoSession {
    std::unique_ptr<X11Desktop> x11;
    std::vector<SdlWindow*> windows;              // live windows, oldest first
    std::map<int, SDL_DisplayMode> pendingModes;  // by SDL display index, for the next window
    bool warpPending = false;                     // the last warp's motion event is still due
    int32_t warpX = 0, warpY = 0;                 // where it will be, on the root window

    bool videoStarted = false;

    ~VideoSession() {
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlWindow* Find(uint32_t id) const;
    uint32_t OldestWindowId() const;
    void LeaveSwitchedModes();
};

std::weak_ptr<VideoSession> g_session;

class SdlWindow final : public Window {
  public:
    SdlWindow(std::shared_ptr<VideoSession> session, SDL_Window* window, SDL_GLContext context,
              bool switchesMode)
        : session_(std::move(session)),
          window_(window),
          context_(context),
          id_(SDL_GetWindowID(window)),
          switchesMode_(switchesMode) {
        session_->windows.push_back(this);
    }

    ~SdlWindow() override {
        auto& windows = session_->windows;
        windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
        // SDL puts the display mode back when a full-screen window that switched it goes.
        if (context_) SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
    }

    SDL_Window* sdl() const { return window_; }

    uint32_t id() const override { return id_; }

    int32_t width() const override { return Size().first; }
    int32_t height() const override { return Size().second; }

    void Show(bool focus) override {
        SDL_ShowWindow(window_);
        if (!context_) FillBlack();
        if (focus) {
            SDL_RaiseWindow(window_);
            SDL_SetWindowInputFocus(window_);
        }
    }

    bool MakeCurrent() override { return context_ && SDL_GL_MakeCurrent(window_, context_) == 0; }

    void Swap() override {
        if (!context_) return;
        if (SDL_GL_GetCurrentWindow() != window_ || SDL_GL_GetCurrentContext() != context_)
            MakeCurrent();
        SDL_GL_SwapWindow(window_);
    }

    bool SetSwapInterval(int interval) override {
        if (!context_) return false;
        if (SDL_GL_GetCurrentContext() != context_ && !MakeCurrent()) return false;
        return SDL_GL_SetSwapInterval(interval) == 0;
    }

    // SDL's own window gamma calls are not used: on X11 they report success without reading or
    // loading any ramp.
    bool GetGammaRamp(GammaRamp* ramp) override {
        const auto [x, y] = CentreOnRoot();
        return session_->x11->GetGammaRamp(x, y, ramp);
    }

    bool SetGammaRamp(const GammaRamp& ramp) override {
        const auto [x, y] = CentreOnRoot();
        return session_->x11->SetGammaRamp(x, y, ramp);
    }

    void WarpCursor(int32_t x, int32_t y) override {
        int left = 0, top = 0;
        SDL_GetWindowPosition(window_, &left, &top);
        session_->warpPending = true;
        session_->warpX = left + x;
        session_->warpY = top + y;
        SDL_WarpMouseInWindow(window_, x, y);
    }

    // A window without GL has undefined contents until something draws it: it is filled black
    // when shown and again whenever the system says it needs drawing.
    void FillBlack() {
        if (context_ || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) return;
        // The window surface is plain X11 memory (framebuffer acceleration is off), so no GL
        // context of SDL's renderer replaces the scene's current one.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window_);
    }

    // Puts the display's mode back by hiding the window (SDL restores the desktop mode when the
    // full-screen window that switched it is hidden) and makes it a normal window, so showing
    // it again does not switch once more.
    void LeaveSwitchedMode() {
        if (!switchesMode_) return;
        switchesMode_ = false;
        SDL_HideWindow(window_);
        SDL_SetWindowFullscreen(window_, 0);
    }

  private:
    std::pair<int32_t, int32_t> Size() const {
        int w = 0, h = 0;
        if (context_) {
            SDL_GL_GetDrawableSize(window_, &w, &h);
        } else {
            SDL_GetWindowSize(window_, &w, &h);
        }
        return {w, h};
    }

    std::pair<int32_t, int32_t> CentreOnRoot() const {
        int left = 0, top = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window_, &left, &top);
        SDL_GetWindowSize(window_, &w, &h);
        return {left + w / 2, top + h / 2};
    }

    std::shared_ptr<VideoSession> session_;
    SDL_Window* window_;
    SDL_GLContext context_;
    uint32_t id_;
    bool switchesMode_;
};

SdlWindow* VideoSession::Find(uint32_t id) const {
    for (SdlWindow* window : windows)
        if (window->id() == id) return window;
    return nullptr;
}

uint32_t VideoSession::OldestWindowId() const {
    return windows.empty() ? 0 : windows.front()->id();
}

void VideoSession::LeaveSwitchedModes() {
    pendingModes.clear();
    for (SdlWindow* window : windows) window->LeaveSwitchedMode();
}

// exit() skips the destructors of the program's objects; a switched display mode is put back
// all the same.
void RestoreModesAtExit() {
    if (auto session = g_session.lock()) session->LeaveSwitchedModes();
}

std::shared_ptr<VideoSession> StartVideo(std::string* error) {
    auto session = std::make_shared<VideoSession>();
    // Our own connection first: it gives the plainer error when there is no X server.
    session->x11 = X11Desktop::Open(error);
    if (!session->x11) return nullptr;

    // The backend's X11 code (Xinerama, RandR gamma) speaks to the server SDL uses.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    // Window surfaces in X11 memory, not through SDL's renderer, which would make a GL context
    // of its own current in place of the scene's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The saver opens several windows; keyboard focus moving between them must not minimise
    // the main one (and with it put the display mode back in the middle of a run).
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Closing a window is the caller's decision; no extra quit event after the last close.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SdlError("cannot start SDL's video");
        return nullptr;
    }
    session->videoStarted = true;
    SDL_StopTextInput();  // key presses only, no text composition

    static const bool registered = std::atexit(RestoreModesAtExit) == 0;
    (void)registered;
    return session;
}

// Display modes ---------------------------------------------------------------------------

bool DepthMatches(const SDL_DisplayMode& mode, int32_t bits) {
    // X counts 24 bits for 8 a channel where other systems say 32.
    return bits == static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format)) ||
           bits == static_cast<int32_t>(SDL_BYTESPERPIXEL(mode.format) * 8);
}

// The offered mode of exactly the requested size that comes closest in depth and refresh rate
// (the desktop's rate when none is asked for). False when no mode has that size.
bool ChooseMode(int display, const DisplayMode& want, SDL_DisplayMode* chosen) {
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(display, &desktop);
    const int rate = want.refreshHz > 0 ? want.refreshHz : desktop.refresh_rate;
    bool found = false;
    std::pair<int, int> best{};
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        if (mode.w != want.width || mode.h != want.height) continue;
        const std::pair<int, int> score{
            want.bitsPerPixel > 0 && !DepthMatches(mode, want.bitsPerPixel) ? 1 : 0,
            std::abs(mode.refresh_rate - rate)};
        if (!found || score < best) {
            found = true;
            best = score;
            *chosen = mode;
        }
    }
    return found;
}

bool SameMode(const SDL_DisplayMode& a, const SDL_DisplayMode& b) {
    return a.w == b.w && a.h == b.h && a.format == b.format && a.refresh_rate == b.refresh_rate;
}

// Input -------------------------------------------------------------------------------------

// Keys that type a character are named by it (SDL's key codes are the unshifted character of
// the layout). Code points from kKeyF1 up would collide with our own codes; no keyboard
// layout types those.
uint32_t KeyCode(const SDL_Keysym& keysym) {
    const SDL_Keycode sym = keysym.sym;
    switch (sym) {
        case SDLK_BACKSPACE:
            return kKeyBackspace;
        case SDLK_TAB:
            return kKeyTab;
        case SDLK_RETURN:
            return kKeyReturn;
        case SDLK_ESCAPE:
            return kKeyEscape;
        default:
            break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return kKeyF1 + static_cast<uint32_t>(sym - SDLK_F1);
    if (sym >= SDLK_F13 && sym <= SDLK_F24)
        return kKeyF1 + 12 + static_cast<uint32_t>(sym - SDLK_F13);
    const bool typed =
        (sym >= 0x20 && sym < 0x7F) ||
        (sym >= 0xA0 && sym < static_cast<SDL_Keycode>(kKeyF1) && !(sym >= 0xD800 && sym < 0xE000));
    if (typed) return static_cast<uint32_t>(sym);
    return kKeyOther + static_cast<uint32_t>(keysym.scancode);
}

uint32_t ModifierBits(Uint16 mod) {
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= kModShift;
    if (mod & KMOD_CTRL) bits |= kModCtrl;
    if (mod & KMOD_ALT) bits |= kModAlt;
    if (mod & KMOD_GUI) bits |= kModSuper;
    return bits;
}

MouseButton ButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::kLeft;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::kMiddle;
        case SDL_BUTTON_RIGHT:
            return MouseButton::kRight;
        default:
            return MouseButton::kOther;
    }
}

// Message boxes -----------------------------------------------------------------------------

void ShowDialog(const char* text, const char* caption) {
    auto session = g_session.lock();
    if (!session) return;
    // Given a parent, the dialog is kept above it rather than hidden behind a full-screen
    // window that stays on top.
    SDL_Window* parent = session->windows.empty() ? nullptr : session->windows.front()->sdl();
    // Without X core fonts (xfonts-base) and without zenity SDL cannot show one; the text is
    // on stderr all the same.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "",
                             parent);
}

// The display -------------------------------------------------------------------------------

class SdlDisplay final : public Display {
  public:
    explicit SdlDisplay(std::shared_ptr<VideoSession> session) : session_(std::move(session)) {}

    ~SdlDisplay() override {
        // Windows that outlive the display keep the session; only the modes go back now.
        RestoreModes();
    }

    std::vector<DisplayInfo> Displays() override {
        screens_ = ListScreens();
        std::vector<DisplayInfo> infos;
        for (const Screen& screen : screens_) infos.push_back(screen.info);
        return infos;
    }

    std::vector<DisplayMode> Modes(size_t index) override {
        if (screens_.empty()) screens_ = ListScreens();
        std::vector<DisplayMode> modes;
        if (index >= screens_.size() || screens_[index].sdlIndex < 0) return modes;
        const int display = screens_[index].sdlIndex;
        for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
            modes.push_back({mode.w, mode.h, static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format)),
                             mode.refresh_rate});
        }
        return modes;
    }

    bool SwitchMode(size_t index, const DisplayMode& mode) override {
        if (screens_.empty()) screens_ = ListScreens();
        if (index >= screens_.size() || screens_[index].sdlIndex < 0) return false;
        const int display = screens_[index].sdlIndex;
        SDL_DisplayMode chosen{}, desktop{};
        if (!ChooseMode(display, mode, &chosen)) return false;
        SDL_GetDesktopDisplayMode(display, &desktop);
        if (SameMode(chosen, desktop)) {
            session_->pendingModes.erase(display);  // nothing to switch
        } else {
            session_->pendingModes[display] = chosen;
        }
        return true;
    }

    void RestoreModes() override { session_->LeaveSwitchedModes(); }

    std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string* error) override;

    std::unique_ptr<Window> OpenForeignWindow(uint64_t id, std::string* error) override {
        return OpenX11ForeignWindow(id, error);
    }

    std::unique_ptr<PictureWindow> OpenPictureWindow(uint64_t parent, const Picture& picture,
                                                     std::string* error) override {
        return OpenX11PictureWindow(parent, picture, error);
    }

    void HideCursor() override { SDL_ShowCursor(SDL_DISABLE); }
    void ShowCursor() override { SDL_ShowCursor(SDL_ENABLE); }

    bool PollEvent(Event* event) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (Translate(e, event)) return true;
        }
        return false;
    }

  private:
    std::vector<Screen> ListScreens() const;
    const Screen* ScreenAt(const Rect& rect) const;
    bool Translate(const SDL_Event& e, Event* out);
    bool IsWarpEcho(const SDL_MouseMotionEvent& motion);

    uint32_t WindowId(uint32_t sdlId) const {
        // Key events that arrive while SDL has not seen any window take the focus carry id 0.
        return session_->Find(sdlId) ? sdlId : session_->OldestWindowId();
    }

    std::shared_ptr<VideoSession> session_;
    std::vector<Screen> screens_;  // as last listed
    // The modifier keys down as of the last key event taken from the queue. SDL's own state has
    // moved on to the end of the queue by then, so button presses take their modifiers here.
    Uint16 modifiers_ = static_cast<Uint16>(SDL_GetModState());
};

// SDL's list, or Xinerama's when the server has it: SDL 2.26 misses Xinerama screens that are
// not RandR outputs. Mirrors (a rectangle listed already) are left out; the primary is RandR's
// primary output, else SDL's first display, else the first listed, and it moves to the front.
std::vector<Screen> SdlDisplay::ListScreens() const {
    struct SdlEntry {
        Rect bounds;
        SDL_DisplayMode mode{};
        const char* name = nullptr;
    };
    std::vector<SdlEntry> sdl;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds{};
        SdlEntry entry;
        SDL_GetDisplayBounds(i, &bounds);
        SDL_GetCurrentDisplayMode(i, &entry.mode);
        entry.bounds = RectOf(bounds);
        entry.name = SDL_GetDisplayName(i);
        sdl.push_back(entry);
    }

    std::vector<Rect> rects = session_->x11->XineramaScreens();
    if (rects.empty()) {
        for (const SdlEntry& entry : sdl) rects.push_back(entry.bounds);
    }

    std::vector<Screen> screens;
    for (const Rect& rect : rects) {
        const bool mirror = std::any_of(screens.begin(), screens.end(),
                                        [&](const Screen& s) { return SameRect(s.root, rect); });
        if (mirror || rect.width() <= 0 || rect.height() <= 0) continue;
        Screen screen;
        screen.root = rect;
        for (size_t i = 0; i < sdl.size() && screen.sdlIndex < 0; ++i) {
            if (SameRect(sdl[i].bounds, rect)) screen.sdlIndex = static_cast<int>(i);
        }
        DisplayMode& mode = screen.info.mode;
        mode.width = rect.width();
        mode.height = rect.height();
        if (screen.sdlIndex >= 0) {
            const SdlEntry& entry = sdl[static_cast<size_t>(screen.sdlIndex)];
            mode.bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(entry.mode.format));
            mode.refreshHz = entry.mode.refresh_rate;
            if (entry.name) screen.info.name = entry.name;
        } else {
            mode.bitsPerPixel = session_->x11->ScreenDepth();
        }
        if (screen.info.name.empty()) screen.info.name = "screen " + std::to_string(screens.size());
        screens.push_back(screen);
    }
    if (screens.empty()) return screens;

    Rect primary = screens.front().root;
    if (!session_->x11->PrimaryOutput(&primary) && !sdl.empty()) primary = sdl.front().bounds;
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&](const Screen& s) { return SameRect(s.root, primary); });
    if (found != screens.end()) std::rotate(screens.begin(), found, found + 1);

    const int32_t dx = screens.front().root.left, dy = screens.front().root.top;
    for (Screen& screen : screens) {
        screen.info.rect = {screen.root.left - dx, screen.root.top - dy, screen.root.right - dx,
                            screen.root.bottom - dy};
    }
    screens.front().info.primary = true;
    return screens;
}

// The display with exactly that rectangle (displays may overlap), else the one under the
// rectangle's centre, else the first one it overlaps.
const Screen* SdlDisplay::ScreenAt(const Rect& rect) const {
    for (const Screen& screen : screens_)
        if (SameRect(screen.info.rect, rect)) return &screen;
    const int32_t cx = rect.left + rect.width() / 2, cy = rect.top + rect.height() / 2;
    for (const Screen& screen : screens_)
        if (Contains(screen.info.rect, cx, cy)) return &screen;
    for (const Screen& screen : screens_) {
        const Rect& r = screen.info.rect;
        if (rect.left < r.right && r.left < rect.right && rect.top < r.bottom &&
            r.top < rect.bottom)
            return &screen;
    }
    return nullptr;
}

std::unique_ptr<Window> SdlDisplay::OpenWindow(const WindowOptions& options, std::string* error) {
    if (screens_.empty()) screens_ = ListScreens();
    // Our rectangles are relative to the primary display; SDL's are on the root window.
    const int32_t dx = screens_.empty() ? 0 : screens_.front().root.left;
    const int32_t dy = screens_.empty() ? 0 : screens_.front().root.top;
    Rect place = {options.rect.left + dx, options.rect.top + dy, options.rect.right + dx,
                  options.rect.bottom + dy};
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int modeDisplay = -1;  // SDL display whose requested mode this window brings in
    SDL_DisplayMode mode{};
    if (options.fullscreen) {
        // Without a window manager nobody resizes a full-screen window, and SDL then reports the
        // display's size for a window that is not that size: it is made exactly that size here.
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        const Screen* screen = ScreenAt(options.rect);
        if (!screen && !screens_.empty()) screen = &screens_.front();
        const auto pending =
            screen ? session_->pendingModes.find(screen->sdlIndex) : session_->pendingModes.end();
        if (screen) place = screen->root;
        if (pending != session_->pendingModes.end()) {
            modeDisplay = pending->first;
            mode = pending->second;
            place.right = place.left + mode.w;
            place.bottom = place.top + mode.h;
            flags |= SDL_WINDOW_FULLSCREEN;
        } else if (screen && screen->sdlIndex >= 0) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        } else {
            // A display SDL does not know: a borderless window over it is the best there is.
            flags |= SDL_WINDOW_BORDERLESS;
        }
    }
    if (place.width() <= 0 || place.height() <= 0) {
        *error = "cannot open a window of " + std::to_string(place.width()) + "x" +
                 std::to_string(place.height()) + " pixels";
        return nullptr;
    }
    if (options.openGL) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        flags |= SDL_WINDOW_OPENGL;
    }

    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), place.left, place.top,
                                          place.width(), place.height(), flags);
    if (!window) {
        *error = SdlError("cannot open a window");
        return nullptr;
    }
    if (modeDisplay >= 0) {
        // Switched when the window is shown; the request is used up by this window.
        if (SDL_SetWindowDisplayMode(window, &mode) != 0) {
            *error = SdlError("cannot set the window's display mode");
            SDL_DestroyWindow(window);
            return nullptr;
        }
        session_->pendingModes.erase(modeDisplay);
    }
    SDL_GLContext context = nullptr;
    if (options.openGL) {
        context = SDL_GL_CreateContext(window);  // made current
        if (!context) {
            *error = SdlError("cannot create an OpenGL context");
            SDL_DestroyWindow(window);
            return nullptr;
        }
    }
    return std::make_unique<SdlWindow>(session_, window, context, modeDisplay >= 0);
}

// The motion event a warp causes lands exactly on the warp's target (on the root window, as it
// may reach another of our windows lying over that point): it is dropped, once.
bool SdlDisplay::IsWarpEcho(const SDL_MouseMotionEvent& motion) {
    if (!session_->warpPending) return false;
    SDL_Window* window = SDL_GetWindowFromID(motion.windowID);
    if (!window) return false;
    int left = 0, top = 0;
    SDL_GetWindowPosition(window, &left, &top);
    if (left + motion.x != session_->warpX || top + motion.y != session_->warpY) return false;
    session_->warpPending = false;
    return true;
}

bool SdlDisplay::Translate(const SDL_Event& e, Event* out) {
    Event event;
    switch (e.type) {
        case SDL_KEYUP:
            modifiers_ = e.key.keysym.mod;
            return false;
        case SDL_KEYDOWN:
            modifiers_ = e.key.keysym.mod;
            event.kind = Event::Kind::kKeyPress;
            event.window = WindowId(e.key.windowID);
            event.key = KeyCode(e.key.keysym);
            event.modifiers = ModifierBits(e.key.keysym.mod);
            event.repeat = e.key.repeat != 0;
            break;
        case SDL_MOUSEBUTTONDOWN:  // the wheel comes as SDL_MOUSEWHEEL and is left out
            event.kind = Event::Kind::kButtonPress;
            event.window = WindowId(e.button.windowID);
            event.button = ButtonOf(e.button.button);
            event.modifiers = ModifierBits(modifiers_);
            event.x = e.button.x;
            event.y = e.button.y;
            break;
        case SDL_MOUSEMOTION:
            if (IsWarpEcho(e.motion)) return false;
            event.kind = Event::Kind::kMouseMotion;
            event.window = WindowId(e.motion.windowID);
            event.x = e.motion.x;
            event.y = e.motion.y;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event != SDL_WINDOWEVENT_CLOSE) {
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    if (SdlWindow* window = session_->Find(e.window.windowID)) window->FillBlack();
                }
                return false;
            }
            event.kind = Event::Kind::kCloseRequest;
            event.window = WindowId(e.window.windowID);
            break;
        case SDL_QUIT:  // SIGINT or SIGTERM, through SDL's own handlers when the program has none
            event.kind = Event::Kind::kCloseRequest;
            event.window = session_->OldestWindowId();
            break;
        default:
            return false;
    }
    *out = event;
    return true;
}

}  // namespace

std::unique_ptr<Display> OpenDisplay(std::string* error) {
    std::shared_ptr<VideoSession> session = g_session.lock();
    if (!session) {
        session = StartVideo(error);
        if (!session) return nullptr;
        g_session = session;
    }
    return std::make_unique<SdlDisplay>(session);
}

void UseDialogsForMessages(bool on) {
    SetMessageBoxHook(on ? ShowDialog : nullptr);
}

}  // namespace orv::platform
