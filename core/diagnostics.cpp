#include "core/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace orv {
namespace {

std::vector<Diagnostic>& Store() {
    static std::vector<Diagnostic> store;
    return store;
}

bool g_echo = false;
AlertHandler g_alert = nullptr;

// A file full of bad lines must not grow memory without bound.
constexpr size_t kMaxDiagnostics = 10000;

void Echo(const std::string& entry, int line, const char* text) {
    if (!g_echo) return;
    if (line > 0)
        std::fprintf(stderr, "orvello: %s:%d: %s\n", entry.c_str(), line, text);
    else if (!entry.empty())
        std::fprintf(stderr, "orvello: %s: %s\n", entry.c_str(), text);
    else
        std::fprintf(stderr, "orvello: %s\n", text);
}

}  // namespace

// A hostile archive can give millions of warnings; past the limit they are neither kept nor
// printed, which also spares formatting them.
void Warn(const std::string& entry, int line, const char* format, ...) {
    auto& store = Store();
    if (store.size() > kMaxDiagnostics) return;
    if (store.size() == kMaxDiagnostics) {
        const char* note = "too many warnings; further ones are not recorded or shown";
        Echo("", 0, note);
        store.push_back({"", 0, note});
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Echo(entry, line, text);
    store.push_back({entry, line, text});
}

const std::vector<Diagnostic>& Diagnostics() { return Store(); }

void ClearDiagnostics() { Store().clear(); }

void SetDiagnosticsEcho(bool on) { g_echo = on; }

void Alert(const char* text, const char* caption) {
    if (g_alert) {
        g_alert(text, caption);
        return;
    }
    std::fprintf(stderr, "orvello: %s: %s\n", caption ? caption : "", text ? text : "");
}

void SetAlertHandler(AlertHandler handler) { g_alert = handler; }

}  // namespace orv
