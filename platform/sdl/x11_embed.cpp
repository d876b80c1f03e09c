#include "platform/sdl/x11_embed.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orv::platform {
namespace {

// X errors on our connections are expected (a window another program destroys under us) and
// must not end the process, as Xlib's default handler does: they are recorded here. Errors on
// other connections (SDL's) go to the handler that was installed before ours.
struct ErrorSink {
    ::Display* display = nullptr;
    int lastError = 0;
};
std::vector<ErrorSink*> g_sinks;
XErrorHandler g_previous_handler = nullptr;

int OnXError(::Display* display, XErrorEvent* event) {
    for (ErrorSink* sink : g_sinks) {
        if (sink->display == display) {
            sink->lastError = event->error_code;
            return 0;
        }
    }
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

class Connection {
public:
    static std::unique_ptr<Connection> Open(std::string* error) {
        ::Display* display = XOpenDisplay(nullptr);
        if (!display) {
            const char* name = std::getenv("DISPLAY");
            *error = std::string("cannot connect to the X server '") + (name ? name : "") + "'";
            return nullptr;
        }
        return std::unique_ptr<Connection>(new Connection(display));
    }

    ~Connection() {
        g_sinks.erase(std::remove(g_sinks.begin(), g_sinks.end(), &sink_), g_sinks.end());
        if (g_sinks.empty()) XSetErrorHandler(g_previous_handler);
        XCloseDisplay(sink_.display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ::Display* display() const { return sink_.display; }

    // Waits until the server has handled every request so far; the first error code seen
    // since the last call, or 0.
    int Sync() {
        XSync(sink_.display, False);
        const int error = sink_.lastError;
        sink_.lastError = 0;
        return error;
    }

    // The window's attributes; false when it is not a window (any more).
    bool Attributes(::Window window, XWindowAttributes* attributes) {
        Sync();
        const Status status = XGetWindowAttributes(sink_.display, window, attributes);
        return Sync() == 0 && status != 0;
    }

private:
    explicit Connection(::Display* display) {
        sink_.display = display;
        if (g_sinks.empty()) g_previous_handler = XSetErrorHandler(OnXError);
        g_sinks.push_back(&sink_);
    }
    ErrorSink sink_;
};

// The window id as text for messages, the way X tools print it.
std::string Hex(uint64_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

// Foreign window -----------------------------------------------------------------------------

// A double-buffered RGBA configuration with a depth buffer whose visual is the window's own:
// a context can only draw into windows of its configuration's visual, and a window we do not
// own keeps the visual its owner gave it. Deeper depth buffers and a stencil are preferred.
bool ChooseConfig(::Display* display, int screen, VisualID visual, GLXFBConfig* chosen) {
    const int wanted[] = {GLX_X_RENDERABLE, True,          GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE,  GLX_RGBA_BIT,  GLX_DOUBLEBUFFER,  True,
                          GLX_DEPTH_SIZE,   16,            None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    if (!configs) return false;
    int best_score = -1;
    for (int i = 0; i < count; ++i) {
        int id = 0, depth = 0, stencil = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id);
        if (static_cast<VisualID>(id) != visual) continue;
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencil);
        const int score = (depth >= 24 ? 2 : 0) + (stencil >= 8 ? 1 : 0);
        if (score > best_score) {
            best_score = score;
            *chosen = configs[i];
        }
    }
    XFree(configs);
    return best_score >= 0;
}

class X11ForeignWindow final : public Window {
public:
    X11ForeignWindow(std::unique_ptr<Connection> x, ::Window window, GLXContext context,
                     int32_t width, int32_t height)
        : x_(std::move(x)), window_(window), context_(context), width_(width), height_(height) {
        const char* extensions = glXQueryExtensionsString(x_->display(), DefaultScreen(x_->display()));
        const std::string names = extensions ? extensions : "";
        if (names.find("GLX_EXT_swap_control") != std::string::npos) {
            swapIntervalExt_ = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
                glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        }
        if (names.find("GLX_MESA_swap_control") != std::string::npos) {
            swapIntervalMesa_ = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
                glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        }
    }

    ~X11ForeignWindow() override {
        ::Display* display = x_->display();
        if (glXGetCurrentContext() == context_) glXMakeCurrent(display, None, nullptr);
        glXDestroyContext(display, context_);
        x_->Sync();  // errors about a window already gone are ours to swallow
    }

    uint32_t id() const override { return static_cast<uint32_t>(window_); }
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }

    void Show(bool) override {}  // shown or not as its owner decides

    bool MakeCurrent() override {
        if (gone_) return false;
        return glXMakeCurrent(x_->display(), window_, context_) == True;
    }

    void Swap() override {
        if (gone_) return;
        glXSwapBuffers(x_->display(), window_);
    }

    bool SetSwapInterval(int interval) override {
        if (gone_) return false;
        if (swapIntervalExt_) {
            swapIntervalExt_(x_->display(), window_, interval);
            return x_->Sync() == 0;
        }
        if (swapIntervalMesa_) return swapIntervalMesa_(static_cast<unsigned>(interval)) == 0;
        return false;
    }

    // The brightness of the display and the pointer belong to the window's owner.
    bool GetGammaRamp(GammaRamp*) override { return false; }
    bool SetGammaRamp(const GammaRamp&) override { return false; }
    void WarpCursor(int32_t, int32_t) override {}

    bool CurrentSize(int32_t* width, int32_t* height) override {
        XWindowAttributes attributes;
        if (gone_ || !x_->Attributes(window_, &attributes)) {
            gone_ = true;
            return false;
        }
        width_ = attributes.width;
        height_ = attributes.height;
        *width = width_;
        *height = height_;
        return true;
    }

private:
    using PFNGLXSWAPINTERVALEXTPROC = void (*)(::Display*, GLXDrawable, int);
    using PFNGLXSWAPINTERVALMESAPROC = int (*)(unsigned);

    std::unique_ptr<Connection> x_;
    ::Window window_;
    GLXContext context_;
    int32_t width_, height_;
    bool gone_ = false;
    PFNGLXSWAPINTERVALEXTPROC swapIntervalExt_ = nullptr;
    PFNGLXSWAPINTERVALMESAPROC swapIntervalMesa_ = nullptr;
};

// Picture window ----------------------------------------------------------------------------

// The pixel value of an 8-bit colour in a TrueColor visual's channel `mask`.
unsigned long Channel(uint8_t level, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return ((level * top + 127) / 255) << shift;
}

// The colour of `picture` at (x, y) in its pixels, pixel centres at half-integers, blended
// bilinearly from the four nearest pixels (the edge pixels stand for what lies beyond).
void Sample(const Picture& picture, double x, double y, uint8_t rgb[3]) {
    const double fx = std::clamp(x - 0.5, 0.0, static_cast<double>(picture.width - 1));
    const double fy = std::clamp(y - 0.5, 0.0, static_cast<double>(picture.height - 1));
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
    const double ax = fx - x0, ay = fy - y0;
    auto at = [&](int px, int py, int c) {
        return static_cast<double>(
            picture.rgb[(static_cast<size_t>(py) * picture.width + px) * 3 + c]);
    };
    for (int c = 0; c < 3; ++c) {
        const double top = at(x0, y0, c) * (1 - ax) + at(x1, y0, c) * ax;
        const double bottom = at(x0, y1, c) * (1 - ax) + at(x1, y1, c) * ax;
        rgb[c] = static_cast<uint8_t>(std::lround(top * (1 - ay) + bottom * ay));
    }
}

// The window's contents at `width` x `height` as an image in its visual: the picture filling it
// keeping its proportions, black around it. Null when the visual is not TrueColor (a palette
// would have to be allocated: the window then stays black) or there is no picture.
XImage* MakeImage(::Display* display, Visual* visual, int depth, const Picture& picture,
                  int width, int height) {
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0 ||
        picture.rgb.size() < static_cast<size_t>(picture.width) * picture.height * 3)
        return nullptr;
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(visual);
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    const bool true_colour = info && count > 0 && info->c_class == TrueColor;
    if (info) XFree(info);
    if (!true_colour) return nullptr;

    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, 0);
    if (!image) return nullptr;
    image->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(height)));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    // Bits of the depth beyond the colour channels (alpha in a 32-bit visual) are set: opaque.
    const unsigned long colour = visual->red_mask | visual->green_mask | visual->blue_mask;
    const unsigned long all = depth >= 32 ? 0xFFFFFFFFul : (1ul << depth) - 1;
    const unsigned long extra = all & ~colour;
    const PicturePlace place = FitPicture(picture.width, picture.height, width, height);
    const double step_x = static_cast<double>(picture.width) / place.width;
    const double step_y = static_cast<double>(picture.height) / place.height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t p[3] = {0, 0, 0};
            if (x >= place.x && x < place.x + place.width && y >= place.y &&
                y < place.y + place.height)
                Sample(picture, (x - place.x + 0.5) * step_x, (y - place.y + 0.5) * step_y, p);
            XPutPixel(image, x, y,
                      Channel(p[0], visual->red_mask) | Channel(p[1], visual->green_mask) |
                          Channel(p[2], visual->blue_mask) | extra);
        }
    }
    return image;
}

class X11PictureWindow final : public PictureWindow {
public:
    X11PictureWindow(std::unique_ptr<Connection> x, ::Window parent, ::Window window,
                     const XWindowAttributes& parent_attributes, const Picture& picture)
        : x_(std::move(x)), parent_(parent), window_(window), picture_(picture),
          visual_(parent_attributes.visual), depth_(parent_attributes.depth) {
        gc_ = XCreateGC(x_->display(), window_, 0, nullptr);
        Resize(std::max(parent_attributes.width, 1), std::max(parent_attributes.height, 1));
    }

    ~X11PictureWindow() override {
        ::Display* display = x_->display();
        if (image_) XDestroyImage(image_);
        XFreeGC(display, gc_);
        if (!gone_) XDestroyWindow(display, window_);
        x_->Sync();
    }

    bool Wait(double seconds) override {
        HandleEvents();
        if (gone_) return false;
        pollfd fd{ConnectionNumber(x_->display()), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(seconds * 1000.0));
        HandleEvents();
        // The parent may go without our window's destruction reaching us first (a parent
        // reparented away, an event lost to a full queue): asking for it settles it.
        XWindowAttributes attributes;
        if (!gone_ && !x_->Attributes(parent_, &attributes)) gone_ = true;
        return !gone_;
    }

private:
    void HandleEvents() {
        ::Display* display = x_->display();
        bool draw = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.window == window_) draw = true;
            if (event.type == DestroyNotify && event.xdestroywindow.window == window_) gone_ = true;
            // Whoever resizes our window (the panel may, it is its child) gets the picture
            // filling the new size.
            if (event.type == ConfigureNotify && event.xconfigure.window == window_ &&
                (event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
                Resize(event.xconfigure.width, event.xconfigure.height);
                draw = true;
            }
        }
        if (draw && !gone_ && image_) {
            XPutImage(display, window_, gc_, image_, 0, 0, 0, 0,
                      static_cast<unsigned>(image_->width), static_cast<unsigned>(image_->height));
            XFlush(display);
        }
    }

    void Resize(int width, int height) {
        if (image_) XDestroyImage(image_);
        width_ = width;
        height_ = height;
        image_ = MakeImage(x_->display(), visual_, depth_, picture_, width, height);
    }

    std::unique_ptr<Connection> x_;
    ::Window parent_, window_;
    Picture picture_;
    Visual* visual_;
    int depth_;
    int width_ = 0, height_ = 0;
    XImage* image_ = nullptr;
    GC gc_;
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<Window> OpenX11ForeignWindow(uint64_t id, std::string* error) {
    std::unique_ptr<Connection> x = Connection::Open(error);
    if (!x) return nullptr;
    ::Display* display = x->display();
    const ::Window window = id == kRootWindow ? DefaultRootWindow(display) : static_cast<::Window>(id);
    XWindowAttributes attributes;
    if (!x->Attributes(window, &attributes)) {
        *error = "window " + Hex(id) + " does not exist";
        return nullptr;
    }
    GLXFBConfig config = nullptr;
    if (!ChooseConfig(display, XScreenNumberOfScreen(attributes.screen),
                      XVisualIDFromVisual(attributes.visual), &config)) {
        *error = "no OpenGL configuration draws into the visual of window " + Hex(window);
        return nullptr;
    }
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!context || x->Sync() != 0) {
        *error = "cannot create an OpenGL context for window " + Hex(window);
        if (context) glXDestroyContext(display, context);
        return nullptr;
    }
    if (!glXMakeCurrent(display, window, context) || x->Sync() != 0) {
        *error = "cannot draw into window " + Hex(window);
        glXDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<X11ForeignWindow>(std::move(x), window, context, attributes.width,
                                              attributes.height);
}

std::unique_ptr<PictureWindow> OpenX11PictureWindow(uint64_t parent, const Picture& picture,
                                                    std::string* error) {
    if (parent == 0) {
        *error = "no parent window";
        return nullptr;
    }
    std::unique_ptr<Connection> x = Connection::Open(error);
    if (!x) return nullptr;
    ::Display* display = x->display();
    const ::Window parent_window = static_cast<::Window>(parent);
    XWindowAttributes attributes;
    if (!x->Attributes(parent_window, &attributes)) {
        *error = "window " + Hex(parent) + " does not exist";
        return nullptr;
    }
    // Over the parent's whole area at the size it has now, in its visual; black where the
    // picture does not reach (until the first drawing, too).
    XSetWindowAttributes set{};
    set.background_pixel = 0;
    set.border_pixel = 0;
    set.event_mask = ExposureMask | StructureNotifyMask;
    const ::Window window = XCreateWindow(
        display, parent_window, 0, 0, static_cast<unsigned>(std::max(attributes.width, 1)),
        static_cast<unsigned>(std::max(attributes.height, 1)), 0, CopyFromParent, InputOutput,
        CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask, &set);
    XStoreName(display, window, "Orvello preview");
    XMapWindow(display, window);
    if (x->Sync() != 0) {
        *error = "cannot open a window inside window " + Hex(parent);
        return nullptr;
    }
    return std::make_unique<X11PictureWindow>(std::move(x), parent_window, window, attributes,
                                              picture);
}

}  // namespace orv::platform
