#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

MessageBoxHook g_hook = nullptr;

// A program started by Windows itself (the screen saver, the control panel's preview and
// settings) has no stderr, so the text alone would reach nobody. Started from a console, a
// script or a test, stderr is connected and a modal box would only stop an unattended run.
bool StderrReachesSomeone() {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    return err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void ShowMessageBox(const char* text, const char* caption) {
    std::fprintf(stderr, "orvello: %s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    if (g_hook) {
        g_hook(text, caption);
    } else if (!StderrReachesSomeone()) {
        MessageBoxW(nullptr, win32::Widen(text ? text : "").c_str(),
                    win32::Widen(caption ? caption : "").c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    }
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = hook; }

}  // namespace orv::platform
