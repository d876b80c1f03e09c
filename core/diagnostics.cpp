/*
 * Keeps the recorded content warnings in one function-local vector and routes every report through
 * SendReport. SendReport prefers the installed channel and otherwise prints ReportLine's text on
 * stderr. Warn formats into a fixed 512-byte buffer, records the entry, and echoes it only after
 * SetDiagnosticsEcho(true). Errors, notices and run warnings are measured and formatted at full
 * length, and are never recorded. A Report's strings belong to the caller and often live only for
 * the call, so a channel that keeps them must copy them.
 */
#include "core/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "core/services.h"

namespace orv {
namespace {

std::vector<Diagnostic>& Store() {
    // Being built on first use, the store is ready even for warnings given during other static
    // initialisation.
    static std::vector<Diagnostic> store;
    return store;
}

bool g_echo = false;

// A file full of bad lines must not grow memory without bound.
constexpr size_t kMaxDiagnostics = 10000;

void Echo(const std::string& entry, int line, const char* text) {
    if (!g_echo) return;
    Report report;
    report.kind = ReportKind::kWarning;
    report.text = text;
    report.entry = entry.c_str();
    report.line = line;
    SendReport(report);
}

// Errors and notices are formatted whole, however long: they name paths.
void SendFormatted(ReportKind kind, const char* prefix, const char* format, va_list args)
    ORV_PRINTF_FORMAT(3, 0);
void SendFormatted(ReportKind kind, const char* prefix, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    // The first pass only measures, on a copy, because a va_list cannot be used twice. A negative
    // length from a format error leaves the text empty.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size + 1 leaves room for the terminating NUL that vsnprintf writes, which std::string
    // keeps past size().
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    text.insert(0, prefix);
    Report report;
    report.kind = kind;
    report.text = text.c_str();
    SendReport(report);
}

}  // namespace

std::string ReportLine(const Report& report) {
    const std::string text = report.text ? report.text : "";
    const std::string entry = report.entry ? report.entry : "";
    switch (report.kind) {
        case ReportKind::kWarning:
            // A line with an empty entry still prints "orvello: :3: text". With neither entry nor
            // line, the warning falls through to the plain form.
            if (report.line > 0)
                return "orvello: " + entry + ":" + std::to_string(report.line) + ": " + text;
            if (!entry.empty()) return "orvello: " + entry + ": " + text;
            break;
        case ReportKind::kAlert:
            return "orvello: " + std::string(report.caption ? report.caption : "") + ": " + text;
        case ReportKind::kNotice:
        case ReportKind::kError:
            break;
    }
    return "orvello: " + text;
}

void SendReport(const Report& report) {
    // The channel, when installed, replaces the stderr line entirely.
    if (const auto channel = EngineServices().report) {
        channel(report);
        return;
    }
    std::fprintf(stderr, "%s\n", ReportLine(report).c_str());
}

// A hostile archive can give millions of warnings; past the limit they are neither kept nor
// printed, which also spares formatting them.
void Warn(const std::string& entry, int line, const char* format, ...) {
    auto& store = Store();
    // Once the note is stored the size is one past the limit, so every later warning returns here.
    // The store peaks at kMaxDiagnostics + 1 entries and the note is echoed once.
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
    // Messages longer than 511 characters are cut.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Echo(entry, line, text);
    store.push_back({entry, line, text});
}

const std::vector<Diagnostic>& Diagnostics() { return Store(); }

void ClearDiagnostics() { Store().clear(); }

void SetDiagnosticsEcho(bool on) { g_echo = on; }

void Alert(const char* text, const char* caption) {
    Report report;
    report.kind = ReportKind::kAlert;
    report.text = text ? text : "";
    report.caption = caption ? caption : "";
    SendReport(report);
}

void ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    SendFormatted(ReportKind::kError, "", format, args);
    va_end(args);
}

void ReportNotice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    SendFormatted(ReportKind::kNotice, "", format, args);
    va_end(args);
}

// Not recorded with the content warnings: it is about the run, not an entry.
void ReportWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // This is sent as a warning with no entry or line, so ReportLine falls through to "orvello: "
    // plus the prefixed text.
    SendFormatted(ReportKind::kWarning, "warning: ", format, args);
    va_end(args);
}

}  // namespace orv
