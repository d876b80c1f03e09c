// User-visible messages. Every message is written to the message log (stderr on POSIX); errors
// are shown as a dialog as well when a windowed backend has registered one and a display exists.
#pragma once

namespace orv::platform {

// Writes one line (no newline needed) to the program's message log: stderr on POSIX. A Windows
// backend appends it to a log file in the user's local application data folder instead, as a
// screen saver there has no console.
void WriteMessageLine(const char* line);

// The dialog alone: shown when a windowed backend has registered one, else nothing. True when
// it was shown.
bool ShowMessageDialog(const char* text, const char* caption);

// The line "orvello: CAPTION: TEXT", then the dialog.
void ShowMessageBox(const char* text, const char* caption);

// A windowed backend installs its dialog here; null removes it.
using MessageBoxHook = void (*)(const char* text, const char* caption);
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace orv::platform
