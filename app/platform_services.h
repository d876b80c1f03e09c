// Fills the engine's services table (core/services.h) at start-up: the archive's file stamps,
// the confined process that unpacks compressed archive entries, the report channel through which
// the engine tells the user things, and the loading screen that load progress reaches
// (app/loading_screen.h). This is the one place a program fills it.
#pragma once

namespace orv {

struct Report;

// Every program that reads a data archive calls this once before loading anything (and
// ServeConfinedJobIfAsked, app/confined_helper.h, first thing in main).
void ConnectPlatformServices();

// Only the confined unpacker (part of the above), for tests and tools that read compressed
// archive entries and want nothing else from the platform.
void ConnectConfinedUnpacker();

// The report channel's routing, which ConnectPlatformServices installs:
//   Linux: every report's line on stderr; errors and alerts also as a message box where a
//     display has turned dialogs on (platform::UseDialogsForMessages).
//   Windows: every report's line in a log file in the user's local application data folder, and
//     errors and alerts as message boxes (the platform backend's WriteMessageLine and
//     ShowMessageDialog).
void TellUser(const Report& report);

}  // namespace orv
