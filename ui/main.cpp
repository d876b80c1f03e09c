// orvello: the screen saver.
//
// Started by a desktop's screen-saver machinery with a switch, as screen savers are: "/s" (or
// any other letter) runs the full-screen saver, "/c" the settings, "/p ID" the preview; nothing
// at all means the settings. A screen-saver daemon such as XScreenSaver starts it with --root
// or --window-id to draw into a window of the daemon's. Long options are recognised first, from
// one table: --render and --bench run the saver offscreen (pictures, figures), the others adjust
// a run.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/confined_helper.h"
#include "app/headless.h"
#include "app/hosted.h"
#include "app/platform_services.h"
#include "app/preview.h"
#include "app/saver.h"
#include "app/settings.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "core/command_options.h"
#include "core/diagnostics.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "resources/archive.h"
#include "ui/config_dialog.h"

namespace {

double g_process_start = 0.0;

constexpr const char* kUsageHead =
    "usage: orvello [/s | /t | /c [ID] | /p ID] [OPTIONS]\n"
    "       orvello --root | --window-id ID [OPTIONS]\n"
    "       orvello --render OUT [OPTIONS]\n"
    "       orvello --bench [OPTIONS]\n"
    "  /s, /t       run the full-screen saver (any key or click ends it)\n"
    "  /c [ID]      the settings dialog, above the window ID if given (the default when no\n"
    "               switch is given)\n"
    "  /p ID        the preview inside the window ID\n";

// Settings given on the command line for this run only (XScreenSaver's settings panel passes
// them): each one set wins over the stored setting; the stored file is never written.
struct SettingsOverrides {
    std::optional<bool> showClock, hours12, showFps, music;
    std::optional<uint32_t> speed, volume;
};

struct Options {
    bool render = false, bench = false, help = false, version = false, verbose = false;
    orv::HeadlessOptions headless;
    bool framesGiven = false;
    // Drawing into a window of another program: --root (the window in $XSCREENSAVER_WINDOW,
    // else the root window) or --window-id.
    bool root = false;
    uint64_t windowId = 0;
    SettingsOverrides overrides;
};

bool ParseSize(const char* text, int& w, int& h) {
    if (!text) return false;
    unsigned uw = 0, uh = 0;
    char tail = 0;
    if (std::sscanf(text, "%ux%u%c", &uw, &uh, &tail) != 2) return false;
    if (uw < 16 || uh < 16 || uw > 8192 || uh > 8192) return false;
    w = static_cast<int>(uw);
    h = static_cast<int>(uh);
    return true;
}

bool ParseClock(const char* text, orv::HeadlessOptions& o) {
    if (!text) return false;
    char tail = 0;
    if (std::sscanf(text, "%d:%d:%d%c", &o.clockHour, &o.clockMinute, &o.clockSecond, &tail) != 3)
        return false;
    if (o.clockHour < 0 || o.clockHour > 23 || o.clockMinute < 0 || o.clockMinute > 59 ||
        o.clockSecond < 0 || o.clockSecond > 59)
        return false;
    o.fixedClock = true;
    return true;
}

orv::cli::Option Override(const char* name, const char* help, std::optional<bool>& out,
                          bool value) {
    return {name, nullptr, help, [&out, value](const char*) {
                out = value;
                return true;
            }};
}

orv::cli::Option Override(const char* name, const char* value_name, const char* help, uint32_t max,
                          std::optional<uint32_t>& out) {
    return {name, value_name, help, [&out, max](const char* v) {
                uint64_t n = 0;
                if (!orv::cli::ParseUnsigned(v, max, n)) return false;
                out = static_cast<uint32_t>(n);
                return true;
            }};
}

// --fps predates the overrides and also sets the offscreen option; whichever of --fps and
// --no-fps comes last wins in both.
void ApplyOverrides(const Options& o, orv::Settings& s) {
    const SettingsOverrides& v = o.overrides;
    if (v.showClock) s.showClock = *v.showClock;
    if (v.hours12) s.timeFormat12 = *v.hours12;
    if (v.showFps) s.showFps = *v.showFps;
    if (o.headless.showFps) s.showFps = true;
    if (v.music) s.enableMusic = *v.music;
    if (v.speed) s.speed = *v.speed;
    if (v.volume) s.volume = *v.volume;
}

orv::cli::OptionTable OptionTable(Options& o) {
    using namespace orv::cli;
    orv::HeadlessOptions& h = o.headless;
    return {
        {"--render", "OUT", "run offscreen and write frames as PNG (OUT: a .png file or a folder)",
         [&o](const char* v) {
             o.render = true;
             o.headless.out = v;
             return v[0] != '\0';
         }},
        Flag("--bench", "run offscreen as fast as possible and print figures as JSON", o.bench),
        Text("--data", "DIR", "folder holding data.sdd (default: the Path setting)", h.dataDir),
        Flag("--fps", "show the frame-rate counter", h.showFps),
        {"--size", "WxH", "offscreen picture size (default 1024x768)",
         [&h](const char* v) { return ParseSize(v, h.width, h.height); }},
        Unsigned32("--seed", "S", "offscreen: random seed (default 1)", 0, UINT32_MAX, h.seed),
        Seconds("--dt", "D", "offscreen: fixed frame time in seconds (default 1/60)", 10.0, h.dt),
        {"--frames", "N", "offscreen: frames to run (default 1 for --render, 600 for --bench)",
         [&o](const char* v) {
             uint64_t n = 0;
             if (!ParseUnsigned(v, 10000000, n) || n == 0) return false;
             o.headless.frames = static_cast<uint32_t>(n);
             o.framesGiven = true;
             return true;
         }},
        Unsigned32("--every", "K", "offscreen: write every K-th frame (default 1)", 1, 10000000,
                   h.every),
        {"--clock", "T", "offscreen: time the clock shows, HH:MM:SS (default: the local time)",
         [&h](const char* v) { return ParseClock(v, h); }},
        Flag("--root", "draw into $XSCREENSAVER_WINDOW, else the root window (also -root)", o.root),
        {"--window-id", "ID", "draw into the window ID, decimal or 0x hex (also -window-id)",
         [&o](const char* v) { return orv::ParseWindowId(v, &o.windowId); }},
        // Settings for this run, over the stored ones (orvello.xml offers these).
        Override("--show-clock", "show the clock", o.overrides.showClock, true),
        Override("--no-clock", "hide the clock", o.overrides.showClock, false),
        Override("--12-hour", "a 12-hour clock", o.overrides.hours12, true),
        Override("--24-hour", "a 24-hour clock", o.overrides.hours12, false),
        {"--no-fps", nullptr, "hide the frame-rate counter",
         [&o](const char*) {
             o.overrides.showFps = false;
             o.headless.showFps = false;
             return true;
         }},
        Override("--speed", "N", "this run's camera speed, 0-100", 100, o.overrides.speed),
        Override("--music", "play the music", o.overrides.music, true),
        Override("--no-music", "no music", o.overrides.music, false),
        Override("--volume", "N", "this run's music volume, 0-100", 100, o.overrides.volume),
        Flag("--profile", "with --bench: time every object's Draw, print a table",
             o.headless.profile),
        Flag("--verbose", "the saver: start-up times, then each minute frame rate and memory",
             o.verbose),
        Flag("--help", "show this help", o.help),
        Flag("--version", "show the version", o.version),
    };
}

std::string Usage() {
    Options scratch;
    return std::string(kUsageHead) + orv::cli::OptionHelp(OptionTable(scratch));
}

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "orvello: %s\n%s", problem.c_str(), Usage().c_str());
    return 2;
}

// --render and --bench: the saver's run in an offscreen context.
int RunHeadless(Options& o) {
    if (o.headless.dataDir.empty()) {
        // The data folder of the user's settings, without the rest of them: offscreen pictures
        // depend only on the options.
        orv::Settings defaults = orv::CurrentSettings();
        orv::LoadUserSettings(nullptr);
        o.headless.dataDir = orv::CurrentSettings().path[0] ? orv::CurrentSettings().path : ".";
        orv::CurrentSettings() = defaults;
    }
    ApplyOverrides(o, orv::CurrentSettings());
    if (o.bench && !o.framesGiven) o.headless.frames = 600;
    if (o.headless.every > o.headless.frames)
        return UsageError("--every is larger than --frames: no frame would be written");
    return o.render ? orv::RenderToFiles(o.headless) : orv::RunBenchmark(o.headless);
}

// A display to draw on and an archive that opens; false after saying what is missing.
bool ReadyToDraw(const orv::Startup& startup, const char* what) {
    if (!startup.display) {
        orv::ReportError("cannot %s: %s", what, startup.displayError.c_str());
        return false;
    }
    std::string why;
    const std::string archive = orv::ArchivePath();
    if (!orv::ArchiveOpens(archive, &why)) {
        orv::ReportError("cannot open %s: %s", archive.c_str(), why.c_str());
        return false;
    }
    return true;
}

orv::SaverOptions SaverOptionsOf(const Options& o) {
    orv::SaverOptions options;
    options.verbose = o.verbose;
    options.processStart = g_process_start;
    return options;
}

// --root and --window-id: the scene in a window that the caller owns.
int RunInForeignWindow(const Options& o) {
    uint64_t id = o.windowId;
    if (!id && o.root) {
        std::string problem;
        if (!orv::RootRunWindow(&id, &problem)) return UsageError(problem);
    }
    orv::SaverApp app;
    orv::Startup startup = orv::InitApp(app, o.headless.dataDir);
    ApplyOverrides(o, orv::CurrentSettings());
    if (!ReadyToDraw(startup, "draw")) return 1;
    return orv::RunHosted(*startup.display, id, SaverOptionsOf(o));
}

// XScreenSaver starts its hacks with one-dash long options; they mean the same as ours.
void AcceptOneDashOptions(int argc, char** argv) {
    static char root[] = "--root", window_id[] = "--window-id";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-root") == 0) argv[i] = root;
        if (std::strcmp(argv[i], "-window-id") == 0) argv[i] = window_id;
    }
}

int RunDesktopMode(const std::vector<std::string>& switches, const Options& o, char* program) {
    std::vector<const char*> words = {program};
    for (const std::string& s : switches) words.push_back(s.c_str());
    orv::SaverApp app;
    app.mode = app.ParseCommandLine(
        orv::JoinCommandLine(static_cast<int>(words.size()), words.data()).c_str());

    orv::Startup startup = orv::InitApp(app, o.headless.dataDir);
    // The settings dialog edits and saves the stored settings: options for one run stay out.
    if (app.mode != orv::RunMode::Configure) ApplyOverrides(o, orv::CurrentSettings());

    switch (app.mode) {
        case orv::RunMode::Saver:
        case orv::RunMode::Test: {
            if (!ReadyToDraw(startup, "show the saver")) return 1;
            return orv::RunSaver(app, *startup.display, SaverOptionsOf(o));
        }
        case orv::RunMode::Configure:
            return orv::RunConfigDialog(
                startup.display.get(),
                app.parentWindow > 0 ? static_cast<uint64_t>(app.parentWindow) : 0);
        case orv::RunMode::Preview:
            return orv::RunPreview(app, startup.display.get());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Where the system has the arguments more exactly than argv (Windows: UTF-8 from the wide
    // command line), they replace it.
    std::vector<std::string> exact = orv::platform::CommandLineArguments();
    std::vector<char*> exact_argv;
    if (!exact.empty()) {
        for (std::string& word : exact) exact_argv.push_back(word.data());
        exact_argv.push_back(nullptr);
        argc = static_cast<int>(exact.size());
        argv = exact_argv.data();
    }
    orv::ServeConfinedJobIfAsked(argc, argv);  // a helper for a confined job ends here
    g_process_start = orv::platform::MonotonicSeconds();
    Options o;
    o.headless.dataDir.clear();  // empty: the Path setting
    std::vector<std::string> switches;
    std::string problem;
    AcceptOneDashOptions(argc, argv);
    if (!orv::cli::ParseOptions(OptionTable(o), argc - 1, argv + 1, &problem, &switches))
        return UsageError(problem);
    if (o.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("orvello %s\n", ORVELLO_VERSION);
        return 0;
    }
    if (o.render && o.bench) return UsageError("--render and --bench exclude each other");
    if ((o.root || o.windowId) && (o.render || o.bench))
        return UsageError(
            "--root and --window-id draw on the screen: not with --render or --bench");
    orv::ConnectPlatformServices();
    if (o.render || o.bench) {
        if (!switches.empty()) return UsageError("unexpected '" + switches.front() + "'");
        return RunHeadless(o);
    }
    if (o.root || o.windowId) {
        if (!switches.empty()) return UsageError("unexpected '" + switches.front() + "'");
        return RunInForeignWindow(o);
    }
    return RunDesktopMode(switches, o, argv[0]);
}
