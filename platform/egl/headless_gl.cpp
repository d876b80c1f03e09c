/*
 * Creates an offscreen desktop OpenGL context through EGL's surfaceless Mesa platform, so
 * rendering needs no window system. The constructor opens and initialises a display, picks an
 * RGBA8 config with a 24-bit depth buffer, makes a pbuffer of the requested size and a
 * compatibility-profile context, and makes them current. Each failure stops construction there,
 * leaving a message in error_ and ok_ false. The destructor frees the context and surface but
 * keeps the display initialised.
 */
#include "platform/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstring>

namespace orv::platform {

struct HeadlessGL::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Yields EGL_NO_DISPLAY with `error` set when the extension entry point is missing, no surfaceless
// display exists, or initialisation fails.
EGLDisplay OpenDisplay(std::string& error) {
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (get_platform_display) {
        display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL surfaceless display (is Mesa's EGL installed?)";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = "eglInitialize failed";
        return EGL_NO_DISPLAY;
    }
    return display;
}

}  // namespace

HeadlessGL::HeadlessGL(int width, int height)
    : egl_(std::make_unique<Egl>()), width_(width), height_(height) {
    // Each side must be 1 to 16384; a 0 by 600 request stops here before any EGL call.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error_ = "bad size";
        return;
    }
    egl_->display = OpenDisplay(error_);
    if (egl_->display == EGL_NO_DISPLAY) return;
    // The bound API decides what kind of context eglCreateContext makes, so this must come first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "EGL cannot bind desktop OpenGL";
        return;
    }
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                     EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                     EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // At most one config is asked for; a count of 0 means nothing matched the attributes.
    if (!eglChooseConfig(egl_->display, config_attribs, &config, 1, &count) || count < 1) {
        error_ = "no EGL config with RGBA8 and a 24-bit depth buffer";
        return;
    }
    const EGLint surface_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    egl_->surface = eglCreatePbufferSurface(egl_->display, config, surface_attribs);
    if (egl_->surface == EGL_NO_SURFACE) {
        error_ = "cannot create a pbuffer";
        return;
    }
    const EGLint context_attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    egl_->context = eglCreateContext(egl_->display, config, EGL_NO_CONTEXT, context_attribs);
    if (egl_->context == EGL_NO_CONTEXT) {
        error_ = "cannot create a compatibility-profile OpenGL context";
        return;
    }
    if (!MakeCurrent()) {
        error_ = "cannot make the context current";
        return;
    }
    // GL calls need the current context, so the viewport is set only after MakeCurrent succeeds.
    glViewport(0, 0, width, height);
    ok_ = true;
}

HeadlessGL::~HeadlessGL() {
    // Construction failed before a display opened, so there is nothing to release.
    if (egl_->display == EGL_NO_DISPLAY) return;
    // Unbinding first lets EGL free the context and surface at once rather than while they remain
    // current.
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_->context != EGL_NO_CONTEXT) eglDestroyContext(egl_->display, egl_->context);
    if (egl_->surface != EGL_NO_SURFACE) eglDestroySurface(egl_->display, egl_->surface);
    // The display is shared process-wide by EGL; leave it initialised for the next context.
}

// The pbuffer serves as both draw and read surface; GL calls on this thread need this to have
// succeeded.
bool HeadlessGL::MakeCurrent() {
    return eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context) == EGL_TRUE;
}


}  // namespace orv::platform
