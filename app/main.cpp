// orvello: the screen saver.
//
//   orvello --render OUT [--data DIR] [--size WxH] [--seed S] [--dt D] [--frames N] [--every K]
//           [--clock HH:MM:SS] [--fps]
//   orvello --bench [--data DIR] [--size WxH] [--frames N] [--seed S]
//
// --render runs the saver's loading sequence and frame loop offscreen and writes every K-th
// frame as a PNG (OUT is a .png file for one picture, else a folder). --bench prints one JSON
// line of load time, frame rate, frame times and peak memory.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/headless.h"
#include "app/platform_services.h"
#include "app/settings.h"
#include "core/command_options.h"

namespace {

constexpr const char* kUsageHead =
    "usage: orvello --render OUT [--data DIR] [--size WxH] [--seed S] [--dt D] [--frames N]\n"
    "                [--every K] [--clock HH:MM:SS] [--fps]\n"
    "       orvello --bench [--data DIR] [--size WxH] [--frames N] [--seed S]\n";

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

orv::cli::OptionTable HeadlessOptionTable(orv::HeadlessOptions& o) {
    using namespace orv::cli;
    return {
        Text("--data", "DIR",
             "folder holding data.sdd (default: the data folder of the settings, else .)",
             o.dataDir),
        {"--size", "WxH", "picture size (default 1024x768)",
         [&o](const char* v) { return ParseSize(v, o.width, o.height); }},
        Unsigned32("--seed", "S", "random seed (default 1)", 0, UINT32_MAX, o.seed),
        Seconds("--dt", "D", "fixed frame time in seconds (default 1/60)", 10.0, o.dt),
        Unsigned32("--frames", "N", "frames to run (default 1 for --render, 600 for --bench)", 1,
                   10000000, o.frames),
        Unsigned32("--every", "K", "write every K-th frame (default 1)", 1, 10000000, o.every),
        {"--clock", "T", "time the clock shows (default: the local time)",
         [&o](const char* v) { return ParseClock(v, o); }},
        Flag("--fps", "show the frame-rate counter", o.showFps),
        Flag("--profile", "with --bench: time every object's Draw, print a table", o.profile),
    };
}

std::string Usage() {
    orv::HeadlessOptions scratch;
    return std::string(kUsageHead) + orv::cli::OptionHelp(HeadlessOptionTable(scratch));
}

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "orvello: %s\n%s", problem.c_str(), Usage().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("no mode given");
    const std::string mode = argv[1];
    if (mode == "--help" || mode == "-h") {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (mode != "--render" && mode != "--bench") return UsageError("unknown mode '" + mode + "'");

    orv::HeadlessOptions o;
    const orv::Settings& settings = orv::CurrentSettings();
    if (settings.path[0]) o.dataDir = settings.path;
    int first = 2;
    if (mode == "--render") {
        if (argc < 3 || argv[2][0] == '-')
            return UsageError("--render needs an output file or folder");
        o.out = argv[2];
        first = 3;
    } else {
        o.frames = 600;
    }
    std::string problem;
    if (!orv::cli::ParseOptions(HeadlessOptionTable(o), argc - first, argv + first, &problem))
        return UsageError(problem);
    if (o.every > o.frames)
        return UsageError("--every is larger than --frames: no frame would be written");
    orv::ConnectPlatformServices();
    return mode == "--render" ? orv::RenderToFiles(o) : orv::RunBenchmark(o);
}
