// Start-up of the desktop run modes: the settings, the displays and the monitor table, the
// desktop's mode when UseDesktop is on, and the data folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/display.h"
#include "platform/settings_store.h"

namespace orv {

// The folder of the data that comes with the program: the build tree's demo scene when the
// program runs from its build tree, else the installed data folder next to the program
// (PREFIX/share/orvello beside PREFIX/bin), else the folder it was configured to install to.
std::string DefaultDataFolder();

// Reads `file`, a PNG picture made by the build, from the data folder (setting Path), else from
// DefaultDataFolder(): a user's own data folder usually has none, and then the one that comes
// with the program serves. False, with `picture` empty, when neither has a readable one.
bool ReadDataPicture(const char* file, platform::Picture* picture);

// The store of the user's settings: the platform's own (a .reg file in the configuration folder
// on Linux), holding the key kSettingsKey. Every part of the program reaches the settings
// through this one.
std::unique_ptr<platform::SettingsStore> UserSettingsStore();

// Loads the user's settings into CurrentSettings() (defaults from the primary display and
// DefaultDataFolder()). Reports damaged settings once, on stderr.
void LoadUserSettings(platform::Display* display);

// The window --root draws into: the one $XSCREENSAVER_WINDOW names (a screen-saver daemon sets
// it to the window it made for us), else the root window. False, with `problem` saying why,
// when the variable is set but names no window.
bool RootRunWindow(uint64_t* id, std::string* problem);

// What the desktop modes start with.
struct Startup {
    std::unique_ptr<platform::Display> display;  // null when there is none
    std::string displayError;                     // why, then
};

// Opens the display, loads the settings, fills the monitor table and, with UseDesktop on,
// takes Width, Height and Depth from the primary display's current mode. Then makes the data
// folder (setting Path, or `data_override` when not empty) the working directory and points
// the archive at its "data.sdd".
Startup InitApp(SaverApp& app, const std::string& data_override);

}  // namespace orv
