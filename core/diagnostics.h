// What the program tells a person, through one report channel: warnings about bad content,
// alerts, errors and plain notices. Each is handed to the channel the program installed
// (core/services.h), which decides where it goes; with none installed, each report's line is
// printed on stderr.
//
// Every data.sdd is untrusted: a reader that meets something it cannot use records a warning
// naming the archive entry (and line, where there is one) and carries on with what is usable.
// Warnings are collected so that tools and tests can read them; the runs that show a scene also
// send them to the channel (SetDiagnosticsEcho).
#pragma once

#include <string>
#include <vector>

#include "core/portable.h"

namespace orv {

enum class ReportKind {
    kNotice,   // a milestone or figure asked for (--verbose and the like)
    kWarning,  // bad content, named by entry and line; the program carries on
    kError,    // the program cannot do what it was asked
    kAlert,    // a message the user must see, with the caption of its message box
};

struct Report {
    ReportKind kind = ReportKind::kNotice;
    const char* text = "";
    const char* entry = "";    // warnings: the archive entry, or "" when none applies
    int line = 0;              // warnings: the 1-based line, or 0 when none applies
    const char* caption = "";  // alerts: the message box's caption
};

// The one line that stands for `report` where text is written (stderr), without the newline:
// "orvello: ENTRY:LINE: TEXT" (or "orvello: ENTRY: TEXT") for a warning, "orvello: CAPTION: TEXT"
// for an alert, "orvello: TEXT" for the rest.
std::string ReportLine(const Report& report);

// Hands `report` to the installed channel, else writes its line to stderr.
void SendReport(const Report& report);

struct Diagnostic {
    std::string entry;    // archive entry name, or "" when none applies
    int line = 0;         // 1-based line number, or 0 when none applies
    std::string message;
};

// Records a warning (printf-style message). Line 0 means "no line".
void Warn(const std::string& entry, int line, const char* format, ...)
    ORV_PRINTF_FORMAT(3, 4);

// The warnings recorded since the last ClearDiagnostics().
const std::vector<Diagnostic>& Diagnostics();
void ClearDiagnostics();

// When on, every warning is also sent to the report channel. Off by default: tools and tests
// read the recorded warnings instead.
void SetDiagnosticsEcho(bool on);

// A message the user must see, such as a picture that cannot be loaded (the program shows a
// message box where it can). Readers give it besides their warning; it is not recorded.
void Alert(const char* text, const char* caption);

// The program cannot do what it was asked (printf-style message).
void ReportError(const char* format, ...) ORV_PRINTF_FORMAT(1, 2);

// A plain notice, such as a --verbose milestone (printf-style message).
void ReportNotice(const char* format, ...) ORV_PRINTF_FORMAT(1, 2);

// Something about the run the user should know although it carries on, such as a scene with
// nothing to show: "orvello: warning: TEXT" (printf-style message).
void ReportWarning(const char* format, ...) ORV_PRINTF_FORMAT(1, 2);

}  // namespace orv
