// The display service on the Win32 API: monitors and display modes through GDI, windows of our
// own classes, OpenGL through WGL, the device gamma ramp, and input from the thread's message
// queue.
//
// Everything runs on the thread that opened the display: the window procedure turns the
// messages it is given into Events on a queue that PollEvent drains. One session (window
// classes, the queue, the cursor and the switched modes) is shared by the display and all its
// windows and ends when the last of them goes, whatever the order they are destroyed in.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <windowsx.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <deque>
#include <utility>

#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/win32/wide.h"
#include "platform/win32/fitted_picture.h"
#include "platform/win32/win32_monitors.h"

namespace orv::platform {
namespace {

// Class names of the scene's window (its own device context, which the GL context keeps), the
// plain black windows on the other displays, and the picture window of a settings panel.
constexpr char kSceneClass[] = "MyWindow";
constexpr char kBlackClass[] = "FakeMonitor";
constexpr char kPictureClass[] = "KweltPreview";
constexpr char kPictureTitle[] = "Qorvix";
// The program's icon among its resources; a module without it gets the system's default.
constexpr int kIconResource = 111;

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Contains(const Rect& rect, int32_t x, int32_t y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

Rect RectOf(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

std::string SystemError(const std::string& what) {
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty()) reason = "error " + std::to_string(code);
    return what + ": " + reason;
}

// A user32 or WGL function looked up at run time. GetProcAddress gives a generic function
// pointer; the cast goes through void (*)(void), the one type a function pointer may be cast
// from without a warning.
template <typename Function, typename Proc>
Function FunctionCast(Proc proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(proc));
}

class Win32Window;

// Window classes, the event queue and what must be put back, alive while a display or window
// of ours is.
struct Session {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    bool classesRegistered = false;
    std::vector<Win32Window*> windows;  // live windows of ours, oldest first
    std::deque<Event> events;
    uint32_t nextId = 1;
    bool cursorHidden = false;
    // Devices whose mode SwitchMode changed, with whether each is the primary.
    std::vector<std::pair<std::string, bool>> switched;
    // Where the pointer was last seen or put, on the screen: a WM_MOUSEMOVE at the same place
    // (a warp's echo, or a second message for one move) tells nothing new and is dropped.
    bool pointerKnown = false;
    POINT pointer{};

    ~Session();
    void RestoreModes();
    uint32_t OldestWindowId() const;
};

std::weak_ptr<Session> g_session;

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

bool RegisterClasses(Session& session) {
    WNDCLASSA scene{};
    scene.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    scene.lpfnWndProc = WindowProcedure;
    scene.hInstance = session.instance;
    scene.hIcon = LoadIconA(session.instance, MAKEINTRESOURCEA(kIconResource));
    scene.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    scene.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    scene.lpszClassName = kSceneClass;
    WNDCLASSA black = scene;
    black.style = CS_HREDRAW | CS_VREDRAW;
    black.lpszClassName = kBlackClass;
    if (!RegisterClassA(&scene)) return false;
    if (!RegisterClassA(&black)) {
        UnregisterClassA(kSceneClass, session.instance);
        return false;
    }
    return true;
}

void Session::RestoreModes() {
    for (const auto& [device, primary] : switched) {
        // With no mode the device goes back to the one stored in the registry: the desktop's.
        if (primary) {
            ChangeDisplaySettingsA(nullptr, 0);
        } else {
            ChangeDisplaySettingsExA(device.c_str(), nullptr, nullptr, 0, nullptr);
        }
    }
    switched.clear();
}

Session::~Session() {
    RestoreModes();
    if (cursorHidden) ::ShowCursor(TRUE);
    if (classesRegistered) {
        UnregisterClassA(kSceneClass, instance);
        UnregisterClassA(kBlackClass, instance);
    }
}

// exit() skips the destructors of the program's objects; a switched display mode is put back
// all the same.
void RestoreModesAtExit() {
    if (auto session = g_session.lock()) session->RestoreModes();
}

std::shared_ptr<Session> StartSession(std::string* error) {
    auto session = std::make_shared<Session>();
    if (!RegisterClasses(*session)) {
        *error = SystemError("cannot register the window classes");
        return nullptr;
    }
    session->classesRegistered = true;
    static const bool registered = std::atexit(RestoreModesAtExit) == 0;
    (void)registered;
    return session;
}

// OpenGL --------------------------------------------------------------------------------------

// Double-buffered RGBA with 8 bits a channel, 24-bit depth and 8-bit stencil. When the driver
// offers nothing close, its first format is taken: the context then draws what it can.
bool SetupPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd;
    ZeroMemory(&pfd, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0) {
        format = 1;
        if (DescribePixelFormat(dc, format, sizeof pfd, &pfd) == 0) return false;
    }
    return SetPixelFormat(dc, format, &pfd) != FALSE;
}

// A context on `dc`, made current; null with `error` set.
HGLRC CreateContext(HDC dc, std::string* error) {
    // A window keeps the pixel format it was given first (a foreign window may have one).
    if (GetPixelFormat(dc) == 0 && !SetupPixelFormat(dc)) {
        *error = SystemError("no OpenGL pixel format for the window");
        return nullptr;
    }
    HGLRC context = wglCreateContext(dc);
    if (!context) {
        *error = SystemError("cannot create an OpenGL context");
        return nullptr;
    }
    if (!wglMakeCurrent(dc, context)) {
        *error = SystemError("cannot make the OpenGL context current");
        wglDeleteContext(context);
        return nullptr;
    }
    return context;
}

// Input ---------------------------------------------------------------------------------------

// Keys that type a character are named by it as typed without Shift (the layout's own
// character, letters in lower case); the numeric keypad's keys are keys of their own, as on
// the other backends. Code points from kKeyF1 up would collide with our own codes; no keyboard
// layout types those.
uint32_t KeyCode(WPARAM vk, LPARAM lparam) {
    switch (vk) {
        case VK_BACK:
            return kKeyBackspace;
        case VK_TAB:
            return kKeyTab;
        case VK_RETURN:
            return kKeyReturn;
        case VK_ESCAPE:
            return kKeyEscape;
        default:
            break;
    }
    if (vk >= VK_F1 && vk <= VK_F24) return kKeyF1 + static_cast<uint32_t>(vk - VK_F1);
    const bool keypad = vk >= VK_NUMPAD0 && vk <= VK_DIVIDE;
    // The top bit marks a dead key (an accent waiting for its letter); the character is its own.
    const uint32_t typed =
        keypad ? 0 : MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
    if ((typed >= 0x20 && typed < 0x7F) ||
        (typed >= 0xA0 && typed < 0xD800) || (typed >= 0xE000 && typed < 0x10000)) {
        return static_cast<uint32_t>(std::towlower(static_cast<wint_t>(typed)));
    }
    // The scan code, with the extended-key flag telling the right-hand keys apart.
    const uint32_t scan = static_cast<uint32_t>((lparam >> 16) & 0xFF) |
                          (((lparam >> 24) & 1) != 0 ? 0x100u : 0u);
    return kKeyOther + scan;
}

// The modifier keys held as of the message being handled (GetKeyState follows the queue).
uint32_t HeldModifiers() {
    uint32_t bits = 0;
    if (GetKeyState(VK_SHIFT) < 0) bits |= kModShift;
    if (GetKeyState(VK_CONTROL) < 0) bits |= kModCtrl;
    if (GetKeyState(VK_MENU) < 0) bits |= kModAlt;
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) bits |= kModSuper;
    return bits;
}

// Windows -------------------------------------------------------------------------------------

class Win32Window final : public Window {
  public:
    // A window of ours: the handle comes with WM_NCCREATE (Attach).
    Win32Window(std::shared_ptr<Session> session, bool fullscreen)
        : session_(std::move(session)), id_(session_->nextId++), fullscreen_(fullscreen) {
        session_->windows.push_back(this);
    }
    // Another program's window: drawn into, never changed.
    Win32Window(std::shared_ptr<Session> session, HWND foreign)
        : session_(std::move(session)), hwnd_(foreign), id_(session_->nextId++), owned_(false) {}

    ~Win32Window() override {
        auto& windows = session_->windows;
        windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
        if (context_) {
            if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
        }
        if (dc_) ReleaseDC(hwnd_, dc_);
        if (owned_ && hwnd_) {
            // Messages sent while the window goes (WM_DESTROY) no longer reach this object.
            SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
            DestroyWindow(hwnd_);
        }
    }

    void Attach(HWND hwnd) { hwnd_ = hwnd; }
    HWND hwnd() const { return hwnd_; }

    bool CreateGL(std::string* error) {
        dc_ = GetDC(hwnd_);
        if (!dc_) {
            *error = SystemError("cannot get the window's device context");
            return false;
        }
        context_ = CreateContext(dc_, error);
        return context_ != nullptr;
    }

    uint32_t id() const override { return id_; }
    int32_t width() const override { return ClientSize().first; }
    int32_t height() const override { return ClientSize().second; }

    void Show(bool focus) override {
        if (!owned_) return;
        ShowWindow(hwnd_, focus ? SW_SHOW : SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd_);
        if (focus) {
            SetForegroundWindow(hwnd_);
            SetFocus(hwnd_);
        }
    }

    bool MakeCurrent() override { return context_ && wglMakeCurrent(dc_, context_) != FALSE; }

    void Swap() override {
        if (!context_) return;
        if (wglGetCurrentContext() != context_) MakeCurrent();
        SwapBuffers(dc_);
    }

    bool SetSwapInterval(int interval) override {
        if (!context_) return false;
        if (wglGetCurrentContext() != context_ && !MakeCurrent()) return false;
        using SwapIntervalFn = BOOL(WINAPI*)(int);
        const PROC proc = wglGetProcAddress("wglSwapIntervalEXT");
        // Some drivers return small numbers instead of null for a function they lack.
        const auto value = reinterpret_cast<intptr_t>(proc);
        if (value >= -1 && value <= 3) return false;
        return FunctionCast<SwapIntervalFn>(proc)(interval) != FALSE;
    }

    // The ramp is the device's, reached through the window's device context. Drivers that have
    // none, and Wine, refuse the call: the display then has no gamma support.
    bool GetGammaRamp(GammaRamp* ramp) override {
        if (!owned_) return false;
        HDC dc = GetDC(hwnd_);
        if (!dc) return false;
        const BOOL ok = GetDeviceGammaRamp(dc, ramp->data());
        ReleaseDC(hwnd_, dc);
        return ok != FALSE;
    }

    bool SetGammaRamp(const GammaRamp& ramp) override {
        if (!owned_) return false;
        HDC dc = GetDC(hwnd_);
        if (!dc) return false;
        GammaRamp copy = ramp;  // the call takes a non-const pointer
        const BOOL ok = SetDeviceGammaRamp(dc, copy.data());
        ReleaseDC(hwnd_, dc);
        return ok != FALSE;
    }

    void WarpCursor(int32_t x, int32_t y) override {
        if (!owned_) return;
        POINT point{x, y};
        if (!ClientToScreen(hwnd_, &point)) return;
        session_->pointerKnown = true;
        session_->pointer = point;
        SetCursorPos(point.x, point.y);
    }

    bool CurrentSize(int32_t* width, int32_t* height) override {
        RECT rect{};
        if (!IsWindow(hwnd_) || !GetClientRect(hwnd_, &rect)) return false;
        *width = rect.right - rect.left;
        *height = rect.bottom - rect.top;
        return true;
    }

    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  private:
    std::pair<int32_t, int32_t> ClientSize() const {
        RECT rect{};
        if (!GetClientRect(hwnd_, &rect)) return {0, 0};
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

    void Push(Event event) {
        event.window = id_;
        session_->events.push_back(event);
    }

    void PushButton(MouseButton button, LPARAM lparam) {
        Event event;
        event.kind = Event::Kind::kButtonPress;
        event.button = button;
        event.modifiers = HeldModifiers();
        event.x = GET_X_LPARAM(lparam);
        event.y = GET_Y_LPARAM(lparam);
        Push(event);
    }

    std::shared_ptr<Session> session_;
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
    uint32_t id_;
    bool fullscreen_ = false;
    bool owned_ = true;
};

LRESULT Win32Window::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CLOSE: {
            // Closing is the caller's decision.
            Event event;
            event.kind = Event::Kind::kCloseRequest;
            Push(event);
            return 0;
        }
        case WM_QUERYENDSESSION:
            // The user logs off or the machine shuts down: the run loop ends the ordinary way
            // (modes and gamma put back) as a stop signal would make it. The session may end.
            RequestStop();
            return TRUE;
        case WM_ENDSESSION:
            // Once this returns the process may be ended at any moment; the loop has been told.
            if (wparam) RequestStop();
            return 0;
        case WM_SYSCOMMAND: {
            // A full-screen window takes no system commands at all: no screen saver or monitor
            // power-off starting over it, no Alt+F4 or window menu. Other windows only keep the
            // screen saver and power-off away.
            const WPARAM command = wparam & 0xFFF0;
            if (fullscreen_ || command == SC_SCREENSAVE || command == SC_MONITORPOWER) return 0;
            break;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            Event event;
            event.kind = Event::Kind::kKeyPress;
            event.key = KeyCode(wparam, lparam);
            event.modifiers = HeldModifiers();
            // Bit 29: Alt is down (the context code); bit 30: the key was down already.
            if (message == WM_SYSKEYDOWN && (lparam & (1 << 29))) event.modifiers |= kModAlt;
            event.repeat = (lparam & (1 << 30)) != 0;
            Push(event);
            if (message == WM_KEYDOWN) return 0;
            break;  // system keys go on to the system (it turns Alt+F4 into a system command)
        }
        case WM_LBUTTONDOWN:
            PushButton(MouseButton::kLeft, lparam);
            return 0;
        case WM_RBUTTONDOWN:
            PushButton(MouseButton::kRight, lparam);
            return 0;
        case WM_MBUTTONDOWN:
            PushButton(MouseButton::kMiddle, lparam);
            return 0;
        case WM_XBUTTONDOWN:
            PushButton(MouseButton::kOther, lparam);
            return TRUE;
        case WM_MOUSEMOVE: {
            POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            POINT screen = point;
            ClientToScreen(hwnd_, &screen);
            if (session_->pointerKnown && screen.x == session_->pointer.x &&
                screen.y == session_->pointer.y)
                return 0;
            session_->pointerKnown = true;
            session_->pointer = screen;
            Event event;
            event.kind = Event::Kind::kMouseMotion;
            event.x = point.x;
            event.y = point.y;
            Push(event);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        auto* window = static_cast<Win32Window*>(create->lpCreateParams);
        window->Attach(hwnd);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!window) return DefWindowProcA(hwnd, message, wparam, lparam);
    return window->Handle(message, wparam, lparam);
}

uint32_t Session::OldestWindowId() const {
    return windows.empty() ? 0 : windows.front()->id();
}

// The picture window --------------------------------------------------------------------------

class Win32PictureWindow final : public PictureWindow {
  public:
    explicit Win32PictureWindow(const Picture& picture) : picture_(picture) {}

    ~Win32PictureWindow() override {
        if (hwnd_ && IsWindow(hwnd_)) {
            SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
            DestroyWindow(hwnd_);
        }
        if (instance_) UnregisterClassA(kPictureClass, instance_);
    }

    bool Open(HWND parent, std::string* error) {
        instance_ = GetModuleHandleA(nullptr);
        wchar_t snapshot[MAX_PATH];
        const DWORD length =
            GetEnvironmentVariableW(L"ORVELLO_PREVIEW_SNAPSHOT", snapshot, MAX_PATH);
        if (length > 0 && length < MAX_PATH) snapshot_.assign(snapshot, length);
        WNDCLASSA picture{};
        picture.style = CS_HREDRAW | CS_VREDRAW;
        picture.lpfnWndProc = Procedure;
        picture.hInstance = instance_;
        picture.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        picture.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        picture.lpszClassName = kPictureClass;
        if (!RegisterClassA(&picture)) {
            instance_ = nullptr;
            *error = SystemError("cannot register the picture window's class");
            return false;
        }
        RECT area{};
        if (!GetClientRect(parent, &area)) {
            *error = SystemError("cannot read the size of the parent window");
            return false;
        }
        parent_ = parent;
        const DWORD style = WS_CHILD | WS_VISIBLE;
        AdjustWindowRect(&area, style, FALSE);
        hwnd_ = CreateWindowExA(0, kPictureClass, kPictureTitle, style, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, parent, nullptr,
                                instance_, this);
        if (!hwnd_) {
            *error = SystemError("cannot open a window in the parent window");
            return false;
        }
        return true;
    }

    bool Wait(double seconds) override {
        Pump();
        if (!Alive()) return false;
        const double ms = std::min(std::max(seconds, 0.0) * 1000.0, 86400000.0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_ALLINPUT);
        Pump();
        return Alive();
    }

  private:
    // The parent is another process's window. When that process ends, the system takes our
    // child down with its window (Wine does); the parent is watched as well, so that the preview
    // ends whenever its parent is gone, however our child fares.
    bool Alive() const { return IsWindow(hwnd_) && IsWindow(parent_); }

    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // The picture scaled to fill the client area keeping its proportions (FitPicture), centred;
    // the class brush paints the bars beside it black.
    void Paint() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd_, &paint);
        if (dc) Draw(dc);
        EndPaint(hwnd_, &paint);
        if (!snapshot_.empty()) WriteSnapshot();
    }

    void Draw(HDC dc) const {
        RECT client{};
        GetClientRect(hwnd_, &client);
        picture_.Draw(dc, client);
    }

    // WM_PRINTCLIENT (PrintWindow, or a parent that draws its children into a picture): the
    // whole client area into the given context, the black around the picture as well.
    void Print(HDC dc) const {
        RECT client{};
        GetClientRect(hwnd_, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        Draw(dc);
    }

    // ORVELLO_PREVIEW_SNAPSHOT=FILE: after each painting, the client area as the window prints
    // it (WM_PRINTCLIENT into a bitmap), as a binary PPM, for the tests. Under Wine a child
    // window of another process never reaches the X screen, and reading its device context back
    // is refused (in its own process too): the window's own printing is what can be seen.
    // Written beside and renamed, so that a reader never sees half a file.
    void WriteSnapshot() const {
        RECT client{};
        GetClientRect(hwnd_, &client);
        const int width = client.right, height = client.bottom;
        if (width <= 0 || height <= 0) return;
        HDC memory = CreateCompatibleDC(nullptr);
        if (!memory) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows from the top down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::string ppm;
        if (bitmap && bits) {
            HGDIOBJ previous = SelectObject(memory, bitmap);
            SendMessageW(hwnd_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                         PRF_CLIENT | PRF_ERASEBKGND);
            GdiFlush();
            ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
            const auto* bgrx = static_cast<const uint8_t*>(bits);
            for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
                const char rgb[3] = {static_cast<char>(bgrx[i * 4 + 2]),
                                     static_cast<char>(bgrx[i * 4 + 1]),
                                     static_cast<char>(bgrx[i * 4])};
                ppm.append(rgb, 3);
            }
            SelectObject(memory, previous);
        }
        if (bitmap) DeleteObject(bitmap);
        DeleteDC(memory);
        if (ppm.empty()) return;
        const std::wstring partial = snapshot_ + L".part";
        HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        const bool whole = WriteFile(file, ppm.data(), static_cast<DWORD>(ppm.size()), &written,
                                     nullptr) && written == ppm.size();
        CloseHandle(file);
        if (!whole || !MoveFileExW(partial.c_str(), snapshot_.c_str(), MOVEFILE_REPLACE_EXISTING))
            DeleteFileW(partial.c_str());
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            auto* self = static_cast<Win32PictureWindow*>(create->lpCreateParams);
            self->hwnd_ = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32PictureWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && message == WM_PAINT) {
            self->Paint();
            return 0;
        }
        if (self && message == WM_PRINTCLIENT) {
            self->Print(reinterpret_cast<HDC>(wparam));
            return 0;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }

    HINSTANCE instance_ = nullptr;
    HWND parent_ = nullptr;
    HWND hwnd_ = nullptr;
    std::wstring snapshot_;
    FittedPicture picture_;
};

// Message boxes -------------------------------------------------------------------------------

void ShowDialog(const char* text, const char* caption) {
    auto session = g_session.lock();
    if (!session) return;
    // Owned by our first window and topmost, so it is not hidden behind a full-screen window.
    HWND owner = session->windows.empty() ? nullptr : session->windows.front()->hwnd();
    MessageBoxW(owner, win32::Widen(text ? text : "").c_str(),
                win32::Widen(caption ? caption : "").c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

// The display ---------------------------------------------------------------------------------

class Win32Display final : public Display {
  public:
    explicit Win32Display(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    ~Win32Display() override {
        // Windows that outlive the display keep the session; only the modes go back now.
        RestoreModes();
    }

    std::vector<DisplayInfo> Displays() override {
        monitors_ = ListWin32Monitors();
        std::vector<DisplayInfo> infos;
        for (const Win32Monitor& monitor : monitors_) infos.push_back(monitor.info);
        return infos;
    }

    std::vector<DisplayMode> Modes(size_t index) override {
        if (monitors_.empty()) monitors_ = ListWin32Monitors();
        std::vector<DisplayMode> modes;
        if (index >= monitors_.size()) return modes;
        DEVMODEA mode;
        for (DWORD i = 0;; ++i) {
            ZeroMemory(&mode, sizeof mode);
            mode.dmSize = sizeof mode;
            if (!EnumDisplaySettingsA(monitors_[index].device.c_str(), i, &mode)) break;
            // 0 and 1 stand for the hardware's default rate, which the system does not tell.
            const int32_t rate =
                mode.dmDisplayFrequency > 1 ? static_cast<int32_t>(mode.dmDisplayFrequency) : 0;
            modes.push_back({static_cast<int32_t>(mode.dmPelsWidth),
                             static_cast<int32_t>(mode.dmPelsHeight),
                             static_cast<int32_t>(mode.dmBitsPerPel), rate});
        }
        return modes;
    }

    bool SwitchMode(size_t index, const DisplayMode& mode) override {
        if (monitors_.empty()) monitors_ = ListWin32Monitors();
        if (index >= monitors_.size() || mode.width <= 0 || mode.height <= 0) return false;
        DEVMODEA request;
        ZeroMemory(&request, sizeof request);
        request.dmSize = sizeof request;
        request.dmPelsWidth = static_cast<DWORD>(mode.width);
        request.dmPelsHeight = static_cast<DWORD>(mode.height);
        request.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        if (mode.bitsPerPixel > 0) {
            request.dmBitsPerPel = static_cast<DWORD>(mode.bitsPerPixel);
            request.dmFields |= DM_BITSPERPEL;
        }
        if (mode.refreshHz > 0) {
            request.dmDisplayFrequency = static_cast<DWORD>(mode.refreshHz);
            request.dmFields |= DM_DISPLAYFREQUENCY;
        }
        // CDS_FULLSCREEN: a temporary change, not written to the registry, that the system
        // also undoes should the program end without putting it back.
        const Win32Monitor& monitor = monitors_[index];
        const bool primary = monitor.info.primary;
        const LONG result =
            primary ? ChangeDisplaySettingsA(&request, CDS_FULLSCREEN)
                    : ChangeDisplaySettingsExA(monitor.device.c_str(), &request, nullptr,
                                               CDS_FULLSCREEN, nullptr);
        if (result != DISP_CHANGE_SUCCESSFUL) return false;
        auto& switched = session_->switched;
        const bool known = std::any_of(switched.begin(), switched.end(),
                                       [&](const auto& s) { return s.first == monitor.device; });
        if (!known) switched.emplace_back(monitor.device, primary);
        return true;
    }

    void RestoreModes() override { session_->RestoreModes(); }

    std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string* error) override;

    std::unique_ptr<Window> OpenForeignWindow(uint64_t id, std::string* error) override {
        // The desktop's own window is the root window's counterpart.
        HWND hwnd = id == kRootWindow ? GetDesktopWindow()
                                      : reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
        if (!IsWindow(hwnd)) {
            *error = "no window " + std::to_string(id);
            return nullptr;
        }
        auto window = std::make_unique<Win32Window>(session_, hwnd);
        if (!window->CreateGL(error)) return nullptr;
        return window;
    }

    std::unique_ptr<PictureWindow> OpenPictureWindow(uint64_t parent, const Picture& picture,
                                                     std::string* error) override {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(parent));
        if (parent == 0 || !IsWindow(hwnd)) {
            *error = "no window " + std::to_string(parent);
            return nullptr;
        }
        auto window = std::make_unique<Win32PictureWindow>(picture);
        if (!window->Open(hwnd, error)) return nullptr;
        return window;
    }

    // The system keeps a count per thread; ours moves it by one at most, so that hiding twice
    // and showing once shows the pointer again.
    void HideCursor() override {
        if (session_->cursorHidden) return;
        ::ShowCursor(FALSE);
        session_->cursorHidden = true;
    }
    void ShowCursor() override {
        if (!session_->cursorHidden) return;
        ::ShowCursor(TRUE);
        session_->cursorHidden = false;
    }

    bool PollEvent(Event* event) override {
        auto& events = session_->events;
        MSG msg;
        while (events.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Someone asked the thread to end (PostQuitMessage): a close request.
                Event quit;
                quit.kind = Event::Kind::kCloseRequest;
                quit.window = session_->OldestWindowId();
                events.push_back(quit);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (events.empty()) return false;
        *event = events.front();
        events.pop_front();
        return true;
    }

  private:
    const Win32Monitor* MonitorAt(const Rect& rect) const;

    std::shared_ptr<Session> session_;
    std::vector<Win32Monitor> monitors_;  // as last listed
};

// The display with exactly that rectangle (displays may overlap), else the one under the
// rectangle's centre, else the first one it overlaps.
const Win32Monitor* Win32Display::MonitorAt(const Rect& rect) const {
    for (const Win32Monitor& monitor : monitors_)
        if (SameRect(monitor.info.rect, rect)) return &monitor;
    const int32_t cx = rect.left + rect.width() / 2, cy = rect.top + rect.height() / 2;
    for (const Win32Monitor& monitor : monitors_)
        if (Contains(monitor.info.rect, cx, cy)) return &monitor;
    for (const Win32Monitor& monitor : monitors_) {
        const Rect& r = monitor.info.rect;
        if (rect.left < r.right && r.left < rect.right && rect.top < r.bottom &&
            r.top < rect.bottom)
            return &monitor;
    }
    return nullptr;
}

std::unique_ptr<Window> Win32Display::OpenWindow(const WindowOptions& options,
                                                 std::string* error) {
    RECT place{options.rect.left, options.rect.top, options.rect.right, options.rect.bottom};
    DWORD style = 0, exStyle = WS_EX_APPWINDOW;
    if (options.fullscreen) {
        // Borderless, above everything, exactly over its display in the display's current
        // mode (listed again: a mode switch since the last listing moves and resizes displays).
        // The rectangle asked for only picks the display.
        monitors_ = ListWin32Monitors();
        const Win32Monitor* monitor = MonitorAt(options.rect);
        if (!monitor && !monitors_.empty()) monitor = &monitors_.front();
        if (monitor) {
            const Rect& r = monitor->info.rect;
            // Our rectangles are relative to the primary display, the system's to the virtual
            // screen's origin, which is the primary display's top-left corner.
            place = RECT{r.left, r.top, r.right, r.bottom};
        }
        style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle |= WS_EX_TOPMOST;
    } else {
        style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        AdjustWindowRectEx(&place, style, FALSE, exStyle);
    }
    if (options.rect.width() <= 0 || options.rect.height() <= 0 || place.right <= place.left ||
        place.bottom <= place.top) {
        *error = "cannot open a window of " + std::to_string(options.rect.width()) + "x" +
                 std::to_string(options.rect.height()) + " pixels";
        return nullptr;
    }

    auto window = std::make_unique<Win32Window>(session_, options.fullscreen);
    HWND hwnd = CreateWindowExA(exStyle, options.openGL ? kSceneClass : kBlackClass,
                                options.title.c_str(), style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, nullptr,
                                nullptr, session_->instance, window.get());
    if (!hwnd) {
        *error = SystemError("cannot open a window");
        window->Attach(nullptr);
        return nullptr;
    }
    if (!options.fullscreen) {
        // The frame the system really gives may differ from what AdjustWindowRectEx foretold
        // (Wine without a window manager gives none): the window is resized until its client
        // area is the size asked for.
        RECT client{};
        GetClientRect(hwnd, &client);
        const LONG dw = options.rect.width() - (client.right - client.left);
        const LONG dh = options.rect.height() - (client.bottom - client.top);
        if (dw != 0 || dh != 0) {
            SetWindowPos(hwnd, nullptr, 0, 0, place.right - place.left + dw,
                         place.bottom - place.top + dh,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (options.openGL && !window->CreateGL(error)) return nullptr;
    return window;
}

// Monitors ------------------------------------------------------------------------------------

void AddCurrentMode(const char* device, DisplayInfo* info) {
    DEVMODEA mode;
    ZeroMemory(&mode, sizeof mode);
    mode.dmSize = sizeof mode;
    info->mode.width = info->rect.width();
    info->mode.height = info->rect.height();
    if (!EnumDisplaySettingsA(device, ENUM_CURRENT_SETTINGS, &mode)) return;
    info->mode.bitsPerPixel = static_cast<int32_t>(mode.dmBitsPerPel);
    info->mode.refreshHz =
        mode.dmDisplayFrequency > 1 ? static_cast<int32_t>(mode.dmDisplayFrequency) : 0;
}

// The adapter's description for a device name, for messages.
std::string DeviceDescription(const std::string& device) {
    DISPLAY_DEVICEA adapter;
    for (DWORD i = 0;; ++i) {
        ZeroMemory(&adapter, sizeof adapter);
        adapter.cb = sizeof adapter;
        if (!EnumDisplayDevicesA(nullptr, i, &adapter, 0)) break;
        if (device == adapter.DeviceName && adapter.DeviceString[0])
            return device + " (" + adapter.DeviceString + ")";
    }
    return device;
}

bool ListByMonitorFunctions(std::vector<Win32Monitor>* out) {
    using EnumMonitorsFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    using MonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    if (!user32) return false;
    const auto enumMonitors =
        FunctionCast<EnumMonitorsFn>(GetProcAddress(user32, "EnumDisplayMonitors"));
    const auto monitorInfo = FunctionCast<MonitorInfoFn>(GetProcAddress(user32, "GetMonitorInfoA"));
    if (!enumMonitors || !monitorInfo) return false;

    std::vector<HMONITOR> handles;
    const MONITORENUMPROC collect = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
        return TRUE;
    };
    if (!enumMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&handles)))
        return false;
    for (HMONITOR handle : handles) {
        MONITORINFOEXA info;
        ZeroMemory(&info, sizeof info);
        info.cbSize = sizeof info;
        if (!handle || !monitorInfo(handle, reinterpret_cast<LPMONITORINFO>(&info))) continue;
        Win32Monitor monitor;
        monitor.device = info.szDevice;
        monitor.info.rect = RectOf(info.rcMonitor);
        monitor.info.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        AddCurrentMode(info.szDevice, &monitor.info);
        out->push_back(monitor);
    }
    return !out->empty();
}

bool ListByDisplayDevices(std::vector<Win32Monitor>* out) {
    DISPLAY_DEVICEA adapter;
    for (DWORD i = 0;; ++i) {
        ZeroMemory(&adapter, sizeof adapter);
        adapter.cb = sizeof adapter;
        if (!EnumDisplayDevicesA(nullptr, i, &adapter, 0)) break;
        if (!(adapter.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ||
            (adapter.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER))
            continue;
        DEVMODEA mode;
        ZeroMemory(&mode, sizeof mode);
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(adapter.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) continue;
        Win32Monitor monitor;
        monitor.device = adapter.DeviceName;
        const int32_t left = (mode.dmFields & DM_POSITION) ? mode.dmPosition.x : 0;
        const int32_t top = (mode.dmFields & DM_POSITION) ? mode.dmPosition.y : 0;
        monitor.info.rect = {left, top, left + static_cast<int32_t>(mode.dmPelsWidth),
                             top + static_cast<int32_t>(mode.dmPelsHeight)};
        monitor.info.primary = (adapter.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        AddCurrentMode(adapter.DeviceName, &monitor.info);
        out->push_back(monitor);
    }
    return !out->empty();
}

}  // namespace

std::vector<Win32Monitor> ListWin32Monitors(MonitorSource source) {
    std::vector<Win32Monitor> found;
    if (source != MonitorSource::kMonitorFunctions || !ListByMonitorFunctions(&found)) {
        found.clear();
        ListByDisplayDevices(&found);
    }
    if (found.empty()) {
        Win32Monitor screen;
        screen.device = "";
        screen.info.rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        screen.info.primary = true;
        AddCurrentMode(nullptr, &screen.info);
        found.push_back(screen);
    }

    // Mirrors (a rectangle listed already) and empty rectangles are left out.
    std::vector<Win32Monitor> monitors;
    for (Win32Monitor& monitor : found) {
        const Rect& rect = monitor.info.rect;
        const bool mirror = std::any_of(monitors.begin(), monitors.end(), [&](const auto& m) {
            return SameRect(m.info.rect, rect);
        });
        if (mirror || rect.width() <= 0 || rect.height() <= 0) continue;
        monitor.info.name = monitor.device.empty() ? "screen" : DeviceDescription(monitor.device);
        monitors.push_back(monitor);
    }
    if (monitors.empty()) return found;  // only empty rectangles: report them as they are

    // The primary first (else the first listed stands in for it), and every rectangle relative
    // to its top-left corner.
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const Win32Monitor& m) { return m.info.primary; });
    if (primary == monitors.end()) primary = monitors.begin();
    std::rotate(monitors.begin(), primary, primary + 1);
    const int32_t dx = monitors.front().info.rect.left, dy = monitors.front().info.rect.top;
    for (Win32Monitor& monitor : monitors) {
        Rect& r = monitor.info.rect;
        r = {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
        monitor.info.primary = false;
    }
    monitors.front().info.primary = true;
    return monitors;
}

std::unique_ptr<Display> OpenDisplay(std::string* error) {
    std::shared_ptr<Session> session = g_session.lock();
    if (!session) {
        session = StartSession(error);
        if (!session) return nullptr;
        g_session = session;
    }
    return std::make_unique<Win32Display>(session);
}

void UseDialogsForMessages(bool on) {
    SetMessageBoxHook(on ? ShowDialog : nullptr);
}

}  // namespace orv::platform
