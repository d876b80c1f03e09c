// What the program's end-to-end tests (tests/app/windows_program_test.sh) ask about a dialog of
// another process, as Windows sees it:
//   dialog_probe where TITLE ID   prints "X Y", the centre of control ID of the dialog (class
//                                 #32770) called TITLE, on the screen (X11's root window under
//                                 Wine with no window manager)
//   dialog_probe owner TITLE      opens a window of its own and prints its handle (decimal) on a
//                                 line of its own, waits up to a minute for the dialog TITLE,
//                                 prints "owner N" with the handle of the window that owns it,
//                                 closes it as its close button would, and ends
// Exit status 0 on success, 1 when there is no such dialog or control, 2 on bad usage.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

unsigned long long Number(HWND window) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window));
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

int Where(const wchar_t* title, int id) {
    HWND dialog = FindWindowW(L"#32770", title);
    HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
    RECT r;
    if (!control || !GetWindowRect(control, &r)) {
        std::fprintf(stderr, "no control %d in that dialog\n", id);
        return 1;
    }
    std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return 0;
}

int Owner(const wchar_t* title) {
    HWND host = CreateWindowExW(0, L"STATIC", L"Owner probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                80, 60, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    if (!host) {
        std::fprintf(stderr, "cannot open a window\n");
        return 1;
    }
    std::printf("%llu\n", Number(host));
    std::fflush(stdout);
    for (int tick = 0; tick < 600; ++tick) {
        Pump();
        HWND dialog = FindWindowW(L"#32770", title);
        if (dialog && IsWindowVisible(dialog)) {
            std::printf("owner %llu\n", Number(GetWindow(dialog, GW_OWNER)));
            std::fflush(stdout);
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            // The owner stays until the dialog has gone.
            for (int wait = 0; wait < 100 && IsWindow(dialog); ++wait) {
                Pump();
                Sleep(50);
            }
            DestroyWindow(host);
            return 0;
        }
        Sleep(100);
    }
    std::fprintf(stderr, "no dialog called that came\n");
    DestroyWindow(host);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"where") == 0) return Where(argv[2], _wtoi(argv[3]));
    if (argc == 3 && std::wcscmp(argv[1], L"owner") == 0) return Owner(argv[2]);
    std::fprintf(stderr, "usage: dialog_probe where TITLE ID | owner TITLE\n");
    return 2;
}
