// Start-up: the application object, the run mode the command line asks for, and the Linux
// stand-in for the one-string command line a screen saver is started with.
#pragma once

#include <cstdint>
#include <string>

#include "app/monitors.h"

namespace orv {

enum class RunMode : int32_t {
    Configure = 0,  // "/c", or no switch at all: the configuration dialog
    Preview = 1,    // "/p": the preview inside a parent window
    Saver = 2,      // "/s" and every other letter: the full-screen saver
    Test = 3,       // "/t": the full-screen saver too
};

// The application object, made by the entry point and alive until it returns.
struct SaverApp {
    RunMode mode = RunMode::Configure;
    // The number after "/c" or "/p", used as the parent window's id; 0 when absent.
    int32_t parentWindow = 0;
    MonitorTable monitors;

    virtual ~SaverApp() = default;

    // Reads the run mode from a whole command line (the module name first, then the switch) and
    // sets parentWindow. Only the first letter after the first "/" or "-" counts. A null line
    // reads as an empty one.
    RunMode ParseCommandLine(const char* commandLine);
};

// Rebuilds the one-string command line from main()'s arguments: the module name, quoted when it
// holds a space, then the arguments as they are, separated by single spaces.
std::string JoinCommandLine(int argc, const char* const* argv);

}  // namespace orv
