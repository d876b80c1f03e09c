// Stands in for Windows' Screen Saver Settings around `orvello.scr /p HWND`: it owns the window
// whose number it passes, as the settings page owns its little monitor picture.
//
//   preview_parent show PROGRAM DATA_DIR PICTURE.ppm
//     A top-level window with a client area larger than the picture; `PROGRAM /p <its number>`.
//     The preview must be a child of that window ("KweltPreview") at the parent's client size,
//     show the picture (a binary PPM of preview.png) pixel for pixel at its top-left and black
//     elsewhere, and end with status 0 within a few seconds of the parent's destruction.
//   preview_parent no-window PROGRAM DATA_DIR
//     `/p` with no number, with 0, and with the number of a window that has gone: each run says
//     "Cannot creat window!" in a box captioned "ERROR" (closed here) and on stderr, and ends
//     with status 1.
//   preview_parent parent-gone PROGRAM DATA_DIR
//     The parent's process is terminated without destroying its window: the preview must still
//     end with status 0 within a few seconds.
//
// The pixels are those the program reads back from the child's own device context and writes to
// the file ORVELLO_PREVIEW_SNAPSHOT names: under Wine on Xvfb a child window of another process
// never reaches the X screen, and this process's reading of the child shows only the parent's
// own surface.
#include <windows.h>

#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display.h"

namespace {

int g_failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++g_failures;
}

std::wstring Widen(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    return wide;
}

// Dispatches this thread's messages for `seconds`, or until `done` says so. The parent must keep
// answering: creating a child in it sends it messages across the processes.
template <typename Done>
bool PumpUntil(double seconds, Done done) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount64() >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The program run with its output in a file, which Output() reads back.
class Run {
  public:
    Run(const std::string& program, const std::string& data, const std::string& switches,
        const std::string& log)
        : log_(log) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileW(Widen(log).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        start.hStdOutput = out;
        start.hStdError = out;
        std::wstring line =
            L"\"" + Widen(program) + L"\" " + Widen(switches) + L" --data \"" + Widen(data) + L"\"";
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &start, &process)) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            id_ = process.dwProcessId;
        } else {
            Fail("cannot start " + program);
        }
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    }
    ~Run() {
        if (!process_) return;
        if (!Ended()) TerminateProcess(process_, 99);
        CloseHandle(process_);
    }

    bool Started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    bool Ended() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }
    DWORD Status() const {
        DWORD status = 99;
        GetExitCodeProcess(process_, &status);
        return status;
    }
    std::string Output() const {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string log_;
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// A binary PPM (P6, maxval 255) as convert writes it.
bool ReadPpm(const std::string& path, Picture* picture) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture->width >> picture->height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || picture->width <= 0 || picture->height <= 0)
        return false;
    picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
    in.read(reinterpret_cast<char*>(picture->rgb.data()),
            static_cast<std::streamsize>(picture->rgb.size()));
    return static_cast<size_t>(in.gcount()) == picture->rgb.size();
}

HWND MakeParent(int client_width, int client_height) {
    WNDCLASSW parent_class{};
    parent_class.lpfnWndProc = DefWindowProcW;
    parent_class.hInstance = GetModuleHandleW(nullptr);
    parent_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    parent_class.lpszClassName = L"PreviewParentTest";
    RegisterClassW(&parent_class);
    RECT frame{0, 0, client_width, client_height};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRect(&frame, style, FALSE);
    HWND parent = CreateWindowExW(0, L"PreviewParentTest", L"Preview area", style, 40, 40,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (parent) ShowWindow(parent, SW_SHOW);
    return parent;
}

std::string Number(HWND window) {
    return std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
}

int Show(const std::string& program, const std::string& data, const std::string& ppm) {
    Picture picture;
    if (!ReadPpm(ppm, &picture)) {
        Fail("cannot read the reference picture " + ppm);
        return 1;
    }
    // Smaller than the picture and of other proportions, so that the picture is shrunk to fill
    // the window and the black bars above and below it are seen as well.
    const int width = picture.width / 2 + 45, height = picture.height / 2 + 75;
    const orv::platform::PicturePlace place =
        orv::platform::FitPicture(picture.width, picture.height, width, height);
    HWND parent = MakeParent(width, height);
    if (!parent) {
        Fail("cannot create the parent window");
        return 1;
    }
    wchar_t snapshot[MAX_PATH];
    GetFullPathNameW(L"snapshot.ppm", MAX_PATH, snapshot, nullptr);
    DeleteFileW(snapshot);
    SetEnvironmentVariableW(L"ORVELLO_PREVIEW_SNAPSHOT", snapshot);
    Run run(program, data, "/p " + Number(parent), "show.out");
    if (!run.Started()) return 1;

    HWND child = nullptr;
    PumpUntil(60, [&] {
        child = FindWindowExW(parent, nullptr, L"KweltPreview", nullptr);
        return child != nullptr || run.Ended();
    });
    if (!child) {
        Fail("no KweltPreview child in the parent window; the program said:\n" + run.Output());
        return 1;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    if (owner != run.id()) Fail("the child window is not the program's");
    if (GetParent(child) != parent) Fail("the child's parent is not the given window");
    if (!(GetWindowLongW(child, GWL_STYLE) & WS_CHILD)) Fail("the preview is no child window");
    RECT client{};
    GetClientRect(child, &client);
    if (client.right != width || client.bottom != height) {
        Fail("the child's client area is " + std::to_string(client.right) + "x" +
             std::to_string(client.bottom) + ", not the parent's " + std::to_string(width) + "x" +
             std::to_string(height));
    }

    // Painted once it has been shown: the program's snapshot of its own client area (see the
    // top of this file), until it holds the picture or time is up.
    // Inside its place the picture is compared with the reference sampled at the same spot:
    // the scaling filters differ, so by the mean difference, which a picture drawn elsewhere or
    // at another size would miss by far.
    double mean_difference = 0.0;
    size_t not_black = 0;
    std::string size_read = "nothing";
    auto compare = [&] {
        Picture shown;
        if (!ReadPpm("snapshot.ppm", &shown)) return false;
        size_read = std::to_string(shown.width) + "x" + std::to_string(shown.height);
        if (shown.width != width || shown.height != height) return false;
        not_black = 0;
        uint64_t difference = 0, compared = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* got = &shown.rgb[(static_cast<size_t>(y) * width + x) * 3];
                const bool inside = x >= place.x && x < place.x + place.width && y >= place.y &&
                                    y < place.y + place.height;
                if (inside) {
                    const int sx = static_cast<int>(
                        (static_cast<int64_t>(x - place.x) * 2 + 1) * picture.width /
                        (static_cast<int64_t>(place.width) * 2));
                    const int sy = static_cast<int>(
                        (static_cast<int64_t>(y - place.y) * 2 + 1) * picture.height /
                        (static_cast<int64_t>(place.height) * 2));
                    const unsigned char* p =
                        &picture.rgb[(static_cast<size_t>(sy) * picture.width + sx) * 3];
                    for (int c = 0; c < 3; ++c) difference += std::abs(got[c] - p[c]);
                    compared += 3;
                } else {
                    not_black += got[0] != 0 || got[1] != 0 || got[2] != 0;
                }
            }
        }
        mean_difference = compared ? static_cast<double>(difference) / compared : 255.0;
        return mean_difference < 12.0 && not_black == 0;
    };
    if (!PumpUntil(20, compare)) {
        Fail("read " + size_read + " from the preview's snapshot: the picture's pixels differ by " +
             std::to_string(mean_difference) + " on average, " + std::to_string(not_black) +
             " pixels beside it are not black");
    }
    if (run.Ended()) Fail("the preview ended while its parent was still there");

    DestroyWindow(parent);
    const ULONGLONG destroyed = GetTickCount64();
    if (!PumpUntil(5, [&] { return run.Ended(); })) {
        Fail("the preview still runs 5 s after its parent went");
        return 1;
    }
    std::printf("the preview ended %.2f s after its parent went, status %lu\n",
                (GetTickCount64() - destroyed) / 1000.0, run.Status());
    if (run.Status() != 0) Fail("exit status " + std::to_string(run.Status()) + "\n" + run.Output());
    return g_failures ? 1 : 0;
}

int NoWindow(const std::string& program, const std::string& data) {
    // A window that existed once: its number names nothing now.
    HWND gone = MakeParent(50, 50);
    DestroyWindow(gone);
    for (const std::string& number : {std::string(), std::string("0"), Number(gone)}) {
        const std::string switches = number.empty() ? "/p" : "/p " + number;
        Run run(program, data, switches, "no-window.out");
        if (!run.Started()) return 1;
        bool box = false;
        PumpUntil(60, [&] {
            HWND dialog = FindWindowW(L"#32770", L"ERROR");
            DWORD owner = 0;
            if (dialog) GetWindowThreadProcessId(dialog, &owner);
            if (dialog && owner == run.id()) {
                box = true;
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            }
            return run.Ended();
        });
        const std::string output = run.Output();
        if (!run.Ended()) {
            Fail(switches + ": still running after 60 s\n" + output);
            continue;
        }
        std::printf("%s: status %lu, box %s\n%s", switches.c_str(), run.Status(),
                    box ? "shown" : "not shown", output.c_str());
        if (!box) Fail(switches + ": no box captioned ERROR");
        if (run.Status() != 1) Fail(switches + ": exit status " + std::to_string(run.Status()));
        if (output.find("Cannot creat window!") == std::string::npos)
            Fail(switches + ": the message is not on stderr");
    }
    return g_failures ? 1 : 0;
}

}  // namespace

// The settings page's process stops without destroying its windows (it crashed, or was ended):
// the preview must end all the same. A copy of this program in mode "host" owns the parent and
// starts the preview; it is terminated here once the preview shows in its window.
int Host(const std::string& program, const std::string& data) {
    HWND parent = MakeParent(160, 120);
    if (!parent) return 1;
    Run run(program, data, "/p " + Number(parent), "host.out");
    PumpUntil(600, [] { return false; });  // until terminated
    return 0;
}

int ParentGone(const std::string& program, const std::string& data) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" host \"" + Widen(program) + L"\" \"" +
                        Widen(data) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION host{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &host)) {
        Fail("cannot start the host");
        return 1;
    }
    CloseHandle(host.hThread);
    // The host's window, then the preview in it.
    HWND child = nullptr;
    PumpUntil(60, [&] {
        for (HWND top = FindWindowW(L"PreviewParentTest", nullptr); top;
             top = FindWindowExW(nullptr, top, L"PreviewParentTest", nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(top, &owner);
            if (owner == host.dwProcessId)
                child = FindWindowExW(top, nullptr, L"KweltPreview", nullptr);
        }
        return child != nullptr;
    });
    HANDLE preview = nullptr;
    if (child) {
        DWORD id = 0;
        GetWindowThreadProcessId(child, &id);
        preview = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    }
    TerminateProcess(host.hProcess, 9);
    WaitForSingleObject(host.hProcess, 10000);
    CloseHandle(host.hProcess);
    if (!preview) {
        Fail("no preview in the host's window");
        return 1;
    }
    const ULONGLONG gone = GetTickCount64();
    const bool ended = WaitForSingleObject(preview, 5000) == WAIT_OBJECT_0;
    DWORD status = 99;
    GetExitCodeProcess(preview, &status);
    if (!ended) {
        TerminateProcess(preview, 99);
        Fail("the preview still runs 5 s after its parent's process was ended");
    } else {
        std::printf("the preview ended %.2f s after its parent's process, status %lu\n",
                    (GetTickCount64() - gone) / 1000.0, status);
        if (status != 0) Fail("exit status " + std::to_string(status));
    }
    CloseHandle(preview);
    return g_failures ? 1 : 0;
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "show" && argc == 5) return Show(argv[2], argv[3], argv[4]);
    if (mode == "no-window" && argc == 4) return NoWindow(argv[2], argv[3]);
    if (mode == "parent-gone" && argc == 4) return ParentGone(argv[2], argv[3]);
    if (mode == "host" && argc == 4) return Host(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: preview_parent show PROGRAM DATA_DIR PICTURE.ppm\n"
                 "       preview_parent no-window PROGRAM DATA_DIR\n"
                 "       preview_parent parent-gone PROGRAM DATA_DIR\n");
    return 2;
}
