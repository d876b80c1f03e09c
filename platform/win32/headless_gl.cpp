// The offscreen context on Windows: WGL needs a window for its pixel format, so a hidden window
// carries the context, and drawing goes to a framebuffer object of the asked size. Pixels of a
// hidden window's own buffers are not guaranteed (they fail the pixel ownership test on real
// drivers), and an FBO may be larger than the screen. Without framebuffer objects (Windows' own
// GL 1.1), the hidden window's back buffer is used instead.
#include "platform/headless_gl.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstring>

namespace orv::platform {

// Holds the hidden window, its DC, the context and the framebuffer-object names. Each handle
// starts at zero, so the destructor can free exactly what a partly failed constructor created.
struct HeadlessGL::Egl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    unsigned framebuffer = 0;
    // Index 0 is the colour storage and index 1 is the depth storage, as attached in the
    // constructor.
    unsigned renderbuffers[2] = {0, 0};

    // Framebuffer objects (GL 3.0 and ARB_framebuffer_object share these names and values).
    using GenFn = void(APIENTRY*)(GLsizei, GLuint*);
    using BindFn = void(APIENTRY*)(GLenum, GLuint);
    using StorageFn = void(APIENTRY*)(GLenum, GLenum, GLsizei, GLsizei);
    using AttachFn = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint);
    using StatusFn = GLenum(APIENTRY*)(GLenum);
    using DeleteFn = void(APIENTRY*)(GLsizei, const GLuint*);
    // These stay null when the driver lacks them. The constructor uses framebuffer objects only if
    // all nine were found.
    GenFn gen_framebuffers = nullptr, gen_renderbuffers = nullptr;
    BindFn bind_framebuffer = nullptr, bind_renderbuffer = nullptr;
    StorageFn renderbuffer_storage = nullptr;
    AttachFn framebuffer_renderbuffer = nullptr;
    StatusFn check_framebuffer_status = nullptr;
    DeleteFn delete_framebuffers = nullptr, delete_renderbuffers = nullptr;
};

namespace {

// The framebuffer-object enum values used below, defined here because only `GL/gl.h` is included.
constexpr GLenum kFramebuffer = 0x8D40;
constexpr GLenum kRenderbuffer = 0x8D41;
constexpr GLenum kColorAttachment0 = 0x8CE0;
constexpr GLenum kDepthAttachment = 0x8D00;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kRgba8 = 0x8058;
constexpr GLenum kDepthComponent24 = 0x81A6;

// One class serves every instance in the process. A second registration fails with
// `ERROR_CLASS_ALREADY_EXISTS`, which `RegisterWindowClass` accepts.
constexpr wchar_t kWindowClass[] = L"OrvelloHeadlessGL";

// wglGetProcAddress answers 0, 1, 2, 3 or -1 for functions it does not have.
template <typename Fn>
Fn Lookup(const char* name) {
    PROC proc = wglGetProcAddress(name);
    const INT_PTR value = reinterpret_cast<INT_PTR>(proc);
    // Treats the small sentinel values, as well as null, as not found.
    if (value >= -1 && value <= 3) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(proc));
}

bool RegisterWindowClass() {
    WNDCLASSW window_class{};
    // `CS_OWNDC` gives the window one DC for its whole life, so the pixel format set on it stays
    // with the DC the context is bound to.
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    return RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HeadlessGL::HeadlessGL(int width, int height)
    : egl_(std::make_unique<Egl>()), width_(width), height_(height) {
    // Each early return leaves `ok_` false with `error_` set. The destructor still releases
    // whatever was created before the failure.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error_ = "bad size";
        return;
    }
    if (!RegisterWindowClass()) {
        error_ = "cannot register the window class";
        return;
    }
    // Never shown; WS_POPUP so the client area is the whole window.
    egl_->window = CreateWindowExW(0, kWindowClass, L"Orvello offscreen", WS_POPUP, 0, 0, width,
                                   height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!egl_->window) {
        error_ = "cannot create the hidden window";
        return;
    }
    egl_->dc = GetDC(egl_->window);
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    // `GetDC` can fail; a null DC is reported here as no pixel format.
    const int chosen = egl_->dc ? ChoosePixelFormat(egl_->dc, &format) : 0;
    if (chosen == 0 || !SetPixelFormat(egl_->dc, chosen, &format)) {
        error_ = "no pixel format with RGBA8 and a 24-bit depth buffer";
        return;
    }
    egl_->context = wglCreateContext(egl_->dc);
    if (!egl_->context) {
        error_ = "cannot create an OpenGL context";
        return;
    }
    // `wglGetProcAddress` only answers for the current context, so the lookups below must come
    // after this call.
    if (!wglMakeCurrent(egl_->dc, egl_->context)) {
        error_ = "cannot make the context current";
        return;
    }
    Egl& e = *egl_;
    e.gen_framebuffers = Lookup<Egl::GenFn>("glGenFramebuffers");
    e.gen_renderbuffers = Lookup<Egl::GenFn>("glGenRenderbuffers");
    e.bind_framebuffer = Lookup<Egl::BindFn>("glBindFramebuffer");
    e.bind_renderbuffer = Lookup<Egl::BindFn>("glBindRenderbuffer");
    e.renderbuffer_storage = Lookup<Egl::StorageFn>("glRenderbufferStorage");
    e.framebuffer_renderbuffer = Lookup<Egl::AttachFn>("glFramebufferRenderbuffer");
    e.check_framebuffer_status = Lookup<Egl::StatusFn>("glCheckFramebufferStatus");
    e.delete_framebuffers = Lookup<Egl::DeleteFn>("glDeleteFramebuffers");
    e.delete_renderbuffers = Lookup<Egl::DeleteFn>("glDeleteRenderbuffers");
    const bool has_fbo = e.gen_framebuffers && e.gen_renderbuffers && e.bind_framebuffer &&
                         e.bind_renderbuffer && e.renderbuffer_storage &&
                         e.framebuffer_renderbuffer && e.check_framebuffer_status &&
                         e.delete_framebuffers && e.delete_renderbuffers;
    if (has_fbo) {
        // Storage is allocated on each renderbuffer while it is bound, and renderbuffer 0 is bound
        // again afterwards. The framebuffer stays bound, so later drawing and reads use it rather
        // than the hidden window.
        e.gen_framebuffers(1, &e.framebuffer);
        e.gen_renderbuffers(2, e.renderbuffers);
        e.bind_renderbuffer(kRenderbuffer, e.renderbuffers[0]);
        e.renderbuffer_storage(kRenderbuffer, kRgba8, width, height);
        e.bind_renderbuffer(kRenderbuffer, e.renderbuffers[1]);
        e.renderbuffer_storage(kRenderbuffer, kDepthComponent24, width, height);
        e.bind_renderbuffer(kRenderbuffer, 0);
        e.bind_framebuffer(kFramebuffer, e.framebuffer);
        e.framebuffer_renderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer,
                                   e.renderbuffers[0]);
        e.framebuffer_renderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer,
                                   e.renderbuffers[1]);
        // On failure the generated objects stay in `egl_` and are deleted by the destructor.
        if (e.check_framebuffer_status(kFramebuffer) != kFramebufferComplete) {
            error_ = "the offscreen framebuffer is incomplete";
            return;
        }
    } else {
        // The window's back buffer: only as large as the window the desktop allowed.
        RECT client{};
        GetClientRect(e.window, &client);
        // The client size is checked because the desktop may have created the window smaller than
        // asked. Without an FBO, the window's buffers are the only drawing target.
        if (client.right < width || client.bottom < height) {
            error_ = "no framebuffer objects, and the hidden window is smaller than asked";
            return;
        }
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }
    // Both paths leave the viewport covering the asked size, so callers need not set it.
    glViewport(0, 0, width, height);
    ok_ = true;
}

HeadlessGL::~HeadlessGL() {
    Egl& e = *egl_;
    // Deleting GL objects needs their context current. If it cannot be made current, they go with
    // the context when it is deleted.
    if (e.context && wglMakeCurrent(e.dc, e.context)) {
        if (e.framebuffer) {
            // Binds framebuffer 0 before deleting, so the context is not left bound to a deleted
            // name.
            e.bind_framebuffer(kFramebuffer, 0);
            e.delete_framebuffers(1, &e.framebuffer);
        }
        // A nonzero first name means both renderbuffers were generated together.
        if (e.renderbuffers[0]) e.delete_renderbuffers(2, e.renderbuffers);
    }
    if (e.context) {
        // Releases the current context only when it is this one, so another context current on the
        // thread is left alone.
        if (wglGetCurrentContext() == e.context) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(e.context);
    }
    // The DC is released before the window that owns it is destroyed.
    if (e.dc) ReleaseDC(e.window, e.dc);
    if (e.window) DestroyWindow(e.window);
}

bool HeadlessGL::MakeCurrent() {
    if (!egl_->context || !wglMakeCurrent(egl_->dc, egl_->context)) return false;
    // Rebinds the FBO, so drawing after this call goes to it even if framebuffer 0 was bound in
    // between.
    if (egl_->framebuffer) egl_->bind_framebuffer(kFramebuffer, egl_->framebuffer);
    return true;
}


}  // namespace orv::platform
