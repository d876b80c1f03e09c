/*
 * POSIX message output: lines go to stderr, and a dialog appears only through the hook a windowed
 * backend installs; a null text or caption prints as empty.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace orv::platform {
namespace {
MessageBoxHook g_hook = nullptr;
}

void WriteMessageLine(const char* line) {
    std::fprintf(stderr, "%s\n", line ? line : "");
}

bool ShowMessageDialog(const char* text, const char* caption) {
    if (!g_hook) return false;
    g_hook(text, caption);
    return true;
}

void ShowMessageBox(const char* text, const char* caption) {
    std::fprintf(stderr, "orvello: %s: %s\n", caption ? caption : "", text ? text : "");
    ShowMessageDialog(text, caption);
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = hook; }

}  // namespace orv::platform
