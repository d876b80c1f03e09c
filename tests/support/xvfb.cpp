#include "tests/support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "resources/png_file.h"

namespace orv::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string LastLines(const std::string& path, size_t lines) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    std::string out;
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        out += "\n  " + all[i];
    return out;
}

// Reads the display number Xvfb writes to the pipe once it accepts connections.
bool ReadDisplayNumber(int fd, int timeoutMs, std::string* number) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) return false;  // the server closed the pipe: it has died
        if (c == '\n') return !number->empty();
        if (c >= '0' && c <= '9') *number += c;
    }
    return false;
}

}  // namespace

// Server ----------------------------------------------------------------------------------

bool XvfbServer::Installed() {
    return !FindOnPath("Xvfb").empty();
}

bool XvfbServer::Start(const std::vector<XvfbScreen>& screens, bool xinerama, std::string* error) {
    Stop();
    const std::string program = FindOnPath("Xvfb");
    if (program.empty()) {
        *error = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);

    char log[] = "/tmp/orvello-xvfb-XXXXXX";
    const int log_fd = mkstemp(log);
    logPath_ = log_fd >= 0 ? log : "";

    std::vector<std::string> args = {program,     "-displayfd", std::to_string(fds[1]),
                                     "-nolisten", "tcp",        "-noreset"};
    for (size_t i = 0; i < screens.size(); ++i) {
        args.insert(args.end(), {"-screen", std::to_string(i),
                                 std::to_string(screens[i].width) + "x" +
                                     std::to_string(screens[i].height) + "x24"});
    }
    args.push_back(xinerama ? "+xinerama" : "-xinerama");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        if (log_fd >= 0) close(log_fd);
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes when the test process goes
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(log_fd >= 0 ? log_fd : null_fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (log_fd >= 0) close(log_fd);
    pid_ = pid;

    std::string number;
    const bool ready = ReadDisplayNumber(fds[0], 15000, &number);
    close(fds[0]);
    if (!ready) {
        Stop();
        *error = "Xvfb did not start; its output:" + LastLines(logPath_, 10);
        return false;
    }
    display_ = ":" + number;
    const char* previous = std::getenv("DISPLAY");
    previousDisplay_ = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("DISPLAY", display_.c_str(), 1);

    // Ready as written to the pipe; a first connection makes sure of it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::Display* d = XOpenDisplay(display_.c_str())) {
            XCloseDisplay(d);
            // Its output is wanted only when it fails to start; nothing is left behind even
            // when the test process dies.
            unlink(logPath_.c_str());
            logPath_.clear();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    *error = "Xvfb on " + number + " accepts no connection";
    return false;
}

void XvfbServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }
    if (!display_.empty()) {
        if (previousDisplay_) {
            setenv("DISPLAY", previousDisplay_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        display_.clear();
    }
    if (!logPath_.empty()) {
        unlink(logPath_.c_str());
        logPath_.clear();
    }
}

// Screenshots -----------------------------------------------------------------------------

uint32_t Screenshot::Rgb(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return (uint32_t{rgba[at]} << 16) | (uint32_t{rgba[at + 1]} << 8) | rgba[at + 2];
}

int Screenshot::CountOther(int left, int top, int right, int bottom, uint32_t rgb) const {
    int other = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) other += Rgb(x, y) != rgb;
    return other;
}

bool Screenshot::SavePng(const std::string& path, std::string* error) const {
    return WritePng(path, width, height, rgba, error);
}

std::string KeepScreenshot(const Screenshot& shot, const std::string& name) {
    const char* folder = std::getenv("ORVELLO_TEST_SCREENSHOTS");
    if (!folder || !*folder) return "";
    mkdir(folder, 0755);
    const std::string path = std::string(folder) + "/" + name + ".png";
    std::string error;
    if (!shot.SavePng(path, &error)) {
        ADD_FAILURE() << "cannot keep the screenshot: " << error;
        return "";
    }
    return path;
}

// Client ----------------------------------------------------------------------------------

struct XClient::Impl {
    ::Display* display = nullptr;
    ~Impl() {
        if (display) XCloseDisplay(display);
    }
    void Sync() { XSync(display, False); }

    bool Keycodes(const std::vector<std::string>& names, std::vector<KeyCode>* codes) {
        for (const std::string& name : names) {
            const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
            if (code == 0) return false;
            codes->push_back(code);
        }
        return true;
    }

    // Presses the keys in order, or releases them in the opposite order.
    void Hold(const std::vector<KeyCode>& codes, bool down) {
        if (down) {
            for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
        } else {
            for (auto it = codes.rbegin(); it != codes.rend(); ++it)
                XTestFakeKeyEvent(display, *it, False, CurrentTime);
        }
    }

    // Calls `use(resources, output, crtc)` with the first output that has a CRTC.
    template <typename Use>
    bool WithFirstCrtc(Use use) {
        XRRScreenResources* resources =
            XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
        if (!resources) return false;
        bool done = false;
        for (int i = 0; i < resources->noutput && !done; ++i) {
            XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (output && output->crtc) {
                done = use(resources, resources->outputs[i], output->crtc);
            }
            if (output) XRRFreeOutputInfo(output);
        }
        XRRFreeScreenResources(resources);
        return done;
    }

    ::Window Find(::Window window, const std::string& title) {
        // The name's bytes as they are: ASCII titles read the same in any of its encodings
        // (SDL's dialogs name themselves in UTF-8, which XFetchName does not take).
        XTextProperty name{};
        if (XGetWMName(display, window, &name) && name.value) {
            const bool match =
                name.format == 8 &&
                title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
            XFree(name.value);
            if (match) return window;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
        ::Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) found = Find(children[i], title);
        if (children) XFree(children);
        return found;
    }
};

XClient::XClient() : impl_(std::make_unique<Impl>()) {}
XClient::~XClient() = default;

bool XClient::Open(std::string* error) {
    const char* name = std::getenv("DISPLAY");
    impl_->display = XOpenDisplay(name);
    if (!impl_->display) {
        *error = std::string("cannot connect to X display ") + (name ? name : "(unset)");
        return false;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(impl_->display, &event_base, &error_base, &major, &minor)) {
        *error = "the X server has no XTest extension";
        return false;
    }
    return true;
}

bool XClient::TypeKey(const std::string& keysym, const std::vector<std::string>& held, int holdMs) {
    ::Display* d = impl_->display;
    std::vector<KeyCode> modifiers;
    const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
    if (key == 0 || !impl_->Keycodes(held, &modifiers)) return false;
    impl_->Hold(modifiers, true);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    impl_->Sync();
    if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    impl_->Hold(modifiers, false);
    impl_->Sync();
    return true;
}

bool XClient::Click(int button, const std::vector<std::string>& held) {
    std::vector<KeyCode> modifiers;
    if (!impl_->Keycodes(held, &modifiers)) return false;
    impl_->Hold(modifiers, true);
    XTestFakeButtonEvent(impl_->display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(impl_->display, static_cast<unsigned>(button), False, CurrentTime);
    impl_->Hold(modifiers, false);
    impl_->Sync();
    return true;
}

void XClient::Button(int button, bool down) {
    XTestFakeButtonEvent(impl_->display, static_cast<unsigned>(button), down ? True : False,
                         CurrentTime);
    impl_->Sync();
}

void XClient::MoveTo(int x, int y) {
    XTestFakeMotionEvent(impl_->display, -1, x, y, CurrentTime);
    impl_->Sync();
}

void XClient::PointerAt(int* x, int* y) {
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(impl_->display, DefaultRootWindow(impl_->display), &root, &child, x, y, &wx, &wy,
                  &mask);
}

bool XClient::CursorVisible() {
    XFixesCursorImage* cursor = XFixesGetCursorImage(impl_->display);
    if (!cursor) return false;
    bool visible = false;
    for (int i = 0, n = cursor->width * cursor->height; i < n && !visible; ++i)
        visible = (cursor->pixels[i] >> 24) != 0;  // alpha
    XFree(cursor);
    return visible;
}

std::optional<XWindowInfo> XClient::FindWindow(const std::string& title) {
    ::Display* d = impl_->display;
    const ::Window window = impl_->Find(DefaultRootWindow(d), title);
    if (!window) return std::nullopt;
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, window, &attributes);
    XWindowInfo info;
    info.id = window;
    ::Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &info.x, &info.y, &child);
    info.width = attributes.width;
    info.height = attributes.height;
    info.depth = attributes.depth;
    info.mapped = attributes.map_state == IsViewable;
    return info;
}

bool XClient::RequestClose(const std::string& title) {
    ::Display* d = impl_->display;
    const ::Window window = impl_->Find(DefaultRootWindow(d), title);
    if (!window) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    impl_->Sync();
    return true;
}

uint64_t XClient::TransientFor(uint64_t id) {
    ::Window owner = 0;
    if (!XGetTransientForHint(impl_->display, static_cast<::Window>(id), &owner)) return 0;
    return owner;
}

bool XClient::AddMode(int width, int height) {
    ::Display* d = impl_->display;
    return impl_->WithFirstCrtc([&](XRRScreenResources*, RROutput output, RRCrtc) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo mode{};
        mode.width = static_cast<unsigned>(width);
        mode.height = static_cast<unsigned>(height);
        // Timings for 60 Hz; Xvfb shows nothing, but clients compute the rate from them.
        mode.hTotal = mode.width + 160;
        mode.vTotal = mode.height + 30;
        mode.hSyncStart = mode.width + 40;
        mode.hSyncEnd = mode.width + 120;
        mode.vSyncStart = mode.height + 3;
        mode.vSyncEnd = mode.height + 9;
        mode.dotClock = static_cast<unsigned long>(mode.hTotal) * mode.vTotal * 60;
        mode.name = const_cast<char*>(name.c_str());
        mode.nameLength = static_cast<unsigned>(name.size());
        const RRMode id = XRRCreateMode(d, DefaultRootWindow(d), &mode);
        if (!id) return false;
        XRRAddOutputMode(d, output, id);
        impl_->Sync();
        return true;
    });
}

bool XClient::CurrentMode(int* width, int* height) {
    ::Display* d = impl_->display;
    return impl_->WithFirstCrtc([&](XRRScreenResources* resources, RROutput, RRCrtc crtc) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(d, resources, crtc);
        if (!info) return false;
        *width = static_cast<int>(info->width);
        *height = static_cast<int>(info->height);
        XRRFreeCrtcInfo(info);
        return true;
    });
}

bool XClient::LoadGamma(const std::vector<uint16_t>& rgb) {
    ::Display* d = impl_->display;
    return impl_->WithFirstCrtc([&](XRRScreenResources*, RROutput, RRCrtc crtc) {
        const int size = XRRGetCrtcGammaSize(d, crtc);
        if (size <= 0 || rgb.size() != static_cast<size_t>(size) * 3) return false;
        XRRCrtcGamma* gamma = XRRAllocGamma(size);
        std::copy(rgb.begin(), rgb.begin() + size, gamma->red);
        std::copy(rgb.begin() + size, rgb.begin() + 2 * size, gamma->green);
        std::copy(rgb.begin() + 2 * size, rgb.end(), gamma->blue);
        XRRSetCrtcGamma(d, crtc, gamma);
        XRRFreeGamma(gamma);
        impl_->Sync();
        return true;
    });
}

std::vector<uint16_t> XClient::ReadGamma() {
    ::Display* d = impl_->display;
    std::vector<uint16_t> rgb;
    impl_->WithFirstCrtc([&](XRRScreenResources*, RROutput, RRCrtc crtc) {
        XRRCrtcGamma* gamma = XRRGetCrtcGamma(d, crtc);
        if (!gamma) return false;
        rgb.insert(rgb.end(), gamma->red, gamma->red + gamma->size);
        rgb.insert(rgb.end(), gamma->green, gamma->green + gamma->size);
        rgb.insert(rgb.end(), gamma->blue, gamma->blue + gamma->size);
        XRRFreeGamma(gamma);
        return true;
    });
    return rgb;
}

Screenshot XClient::ReadRoot(int left, int top, int width, int height) {
    ::Display* d = impl_->display;
    const ::Window root = DefaultRootWindow(d);
    if (width <= 0 || height <= 0) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, root, &attributes);
        width = attributes.width;
        height = attributes.height;
    }
    Screenshot shot;
    XImage* image = XGetImage(d, root, left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = width;
    shot.height = height;
    shot.rgba.resize(static_cast<size_t>(width) * height * 4);
    // Each channel's mask gives where its bits lie in the pixel value.
    auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
        if (mask == 0) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &shot.rgba[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return shot;
}

uint64_t XClient::CreateWindow(const std::string& title, int x, int y, int width, int height,
                               uint32_t background) {
    ::Display* d = impl_->display;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = background;  // 24-bit TrueColor: the pixel is 0xRRGGBB
    attributes.override_redirect = True;        // placed where asked, whatever manages windows
    const ::Window window = XCreateWindow(
        d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
        0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
        &attributes);
    if (!window) return 0;
    XStoreName(d, window, title.c_str());
    XMapWindow(d, window);
    impl_->Sync();
    return window;
}

void XClient::ResizeWindow(uint64_t id, int width, int height) {
    XResizeWindow(impl_->display, static_cast<::Window>(id), static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    impl_->Sync();
}

void XClient::DestroyWindow(uint64_t id) {
    XDestroyWindow(impl_->display, static_cast<::Window>(id));
    impl_->Sync();
}

std::vector<uint64_t> XClient::Children(uint64_t id) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<uint64_t> ids;
    if (XQueryTree(impl_->display, static_cast<::Window>(id), &root, &parent, &children, &count)) {
        ids.assign(children, children + count);
        if (children) XFree(children);
    }
    return ids;
}

void* XClient::display() const {
    return impl_->display;
}

namespace {

constexpr uint32_t kQuarters[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom excluded
    void Add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
    int width() const { return std::max(0, right - left); }
    int height() const { return std::max(0, bottom - top); }
};

}  // namespace

std::vector<uint8_t> QuartersPicture(int width, int height) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = kQuarters[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    }
    return rgb;
}

void ExpectPictureFills(const Screenshot& shot, int left, int top, int right, int bottom,
                        int width, int height, int* area_width, int* area_height) {
    Box area, picture;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t rgb = shot.Rgb(x, y);
            if (std::find(std::begin(kQuarters), std::end(kQuarters), rgb) !=
                std::end(kQuarters)) {
                picture.Add(x, y);
                area.Add(x, y);
            } else if (rgb == 0) {
                area.Add(x, y);
            }
        }
    }
    *area_width = picture.width() > 0 ? area.width() : 0;
    *area_height = picture.width() > 0 ? area.height() : 0;
    ASSERT_GT(picture.width(), 0) << "no picture between (" << left << ", " << top << ") and ("
                                  << right << ", " << bottom << ")";
    const int spare_x = area.width() - picture.width();
    const int spare_y = area.height() - picture.height();
    EXPECT_TRUE(spare_x == 0 || spare_y == 0)
        << "picture " << picture.width() << " x " << picture.height() << " in an area of "
        << area.width() << " x " << area.height();
    EXPECT_NEAR(picture.left - area.left, spare_x / 2, 1) << "centred across";
    EXPECT_NEAR(picture.top - area.top, spare_y / 2, 1) << "centred down";
    const double wanted = double(width) / height;
    EXPECT_NEAR(double(picture.width()) / picture.height(), wanted,
                wanted / std::min(picture.width(), picture.height()))
        << "proportions of " << picture.width() << " x " << picture.height();
    const int qx = picture.width() / 4, qy = picture.height() / 4;
    EXPECT_EQ(shot.Rgb(picture.left + qx, picture.top + qy), kQuarters[0]);
    EXPECT_EQ(shot.Rgb(picture.right - 1 - qx, picture.top + qy), kQuarters[1]);
    EXPECT_EQ(shot.Rgb(picture.left + qx, picture.bottom - 1 - qy), kQuarters[2]);
    EXPECT_EQ(shot.Rgb(picture.right - 1 - qx, picture.bottom - 1 - qy), kQuarters[3]);
    EXPECT_EQ(shot.CountOther(area.left, area.top, picture.left, area.bottom, 0), 0) << "left";
    EXPECT_EQ(shot.CountOther(picture.right, area.top, area.right, area.bottom, 0), 0) << "right";
    EXPECT_EQ(shot.CountOther(area.left, area.top, area.right, picture.top, 0), 0) << "above";
    EXPECT_EQ(shot.CountOther(area.left, picture.bottom, area.right, area.bottom, 0), 0)
        << "below";
}

}  // namespace orv::test
