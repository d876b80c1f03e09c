// orvello-scene: tools for scene authors.
//
//   orvello-scene path [--seed S] [--speed N] [--dt D] [--frames F]
//   orvello-scene dump [--data DIR] [--world NAME] [--seed S] [--steps N --dt D]
//
// "path" flies the camera the way the saver does (seeded generator, Start, then one Advance per
// frame of D seconds scaled by the Speed setting) and prints one JSON object per frame: the
// segment time, the camera's position, look and up, and the three keys after that frame.
//
// "dump" loads the scene from DIR/data.sdd the way the saver does, in an offscreen GL context,
// optionally animates the chosen world for N steps of D seconds after seeding the generator with
// S, and prints environments, worlds with every object's fields, the texture library and every
// warning as one JSON document.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/confined_helper.h"
#include "app/platform_services.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "core/diagnostics.h"
#include "core/command_options.h"
#include "core/random.h"
#include "objects/describe.h"
#include "overlay/overlay.h"
#include "platform/headless_gl.h"
#include "resources/archive.h"
#include "resources/scene_resources.h"
#include "scene/scene_loader.h"
#include "scene/world.h"
#include "tools/json_writer.h"

using orv::JsonWriter;

namespace {

// Settings for the "path" command. The defaults stand until ParseOptions overwrites the fields
// that PathOptionTable binds. speed and frames are 64-bit even though the table accepts at most
// UINT32_MAX.
struct PathOptions {
    uint32_t seed = 1;
    uint64_t speed = 50, frames = 600;
    double dt = 1.0 / 60.0;
};

struct DumpOptions {
    uint32_t seed = 1;
    uint64_t steps = 0;
    double dt = 1.0 / 60.0;
    std::string dataDir;
    std::string world;
};

// The table is built over the fields of o, so UsageText has to pass a throwaway PathOptions just
// to get help text. --dt is bounded above by 1e9 seconds.
orv::cli::OptionTable PathOptionTable(PathOptions& o) {
    using namespace orv::cli;
    return {
        Unsigned32("--seed", "S", "generator seed, 0 to 4294967295 (default 1)", 0, UINT32_MAX,
                   o.seed),
        Unsigned("--speed", "N", "the Speed setting, 0 to 100 or more (default 50)", 0,
                 UINT32_MAX, o.speed),
        Seconds("--dt", "D", "frame time in seconds, 0 or more (default 0.016666667)", 1e9, o.dt),
        Unsigned("--frames", "F", "number of frames to print (default 600)", 0, UINT32_MAX,
                 o.frames),
    };
}

// "--steps" is capped at 100000000, which bounds how long the update loop in RunDump can run.
orv::cli::OptionTable DumpOptionTable(DumpOptions& o) {
    using namespace orv::cli;
    return {
        Text("--data", "DIR", "folder holding data.sdd (default: the data folder of the settings, else .)",
             o.dataDir),
        Text("--world", "NAME", "world to animate (default: the one named \"world\", else the first)",
             o.world),
        Unsigned32("--seed", "S", "generator seed, 0 to 4294967295 (default 1)", 0, UINT32_MAX,
                   o.seed),
        Unsigned("--steps", "N", "Update steps to run on that world before dumping (default 0)", 0,
                 100000000, o.steps),
        Seconds("--dt", "D", "frame time in seconds, 0 or more (default 0.016666667)", 1e9, o.dt),
    };
}

// The help comes from the same tables the parsers use, so the listed options always match what
// ParseOptions accepts.
std::string UsageText() {
    PathOptions path;
    DumpOptions dump;
    return "usage: orvello-scene path [--seed S] [--speed N] [--dt D] [--frames F]\n"
           "       orvello-scene dump [--data DIR] [--world NAME] [--seed S] [--steps N] [--dt D]\n"
           "path:\n" +
           orv::cli::OptionHelp(PathOptionTable(path)) + "dump:\n" +
           orv::cli::OptionHelp(DumpOptionTable(dump));
}

// Exit code 2 marks a usage error. A null problem prints only the usage text, which is what main
// does when no command is given.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "orvello-scene: %s\n", problem);
    std::fputs(UsageText().c_str(), stderr);
    return 2;
}

// Prints a vector as a JSON array with nine significant digits per component.
void PrintVec(const orv::Vec3& v) { std::printf("[%.9g,%.9g,%.9g]", v.x, v.y, v.z); }

// argc and argv start after the command word, because main has already consumed "path".
int RunPath(int argc, char** argv) {
    PathOptions o;
    std::string problem;
    if (!orv::cli::ParseOptions(PathOptionTable(o), argc, argv, &problem))
        return Usage(problem.c_str());
    const uint64_t frames = o.frames;

    // Seeding before Start makes the same seed, speed and dt reproduce the same path.
    orv::SeedRandom(o.seed);
    orv::Camera camera;
    camera.Start();
    // The step is computed once. With the default dt of 1/60, each frame advances the camera by
    // SpeedFactorFor(50)/60. The cast to unsigned cannot truncate, since the table caps speed at
    // UINT32_MAX.
    const double step = orv::SpeedFactorFor(static_cast<unsigned>(o.speed)) * o.dt;
    for (uint64_t f = 0; f < frames; ++f) {
        // Advance runs before printing, so frame 0 reports the state after one step, not the pose
        // Start left.
        camera.Advance(step);
        std::printf("{\"frame\":%llu,\"segmentTime\":%.9g,\"position\":",
                    static_cast<unsigned long long>(f), camera.segmentTime);
        PrintVec(camera.position);
        std::printf(",\"look\":");
        PrintVec(camera.look);
        std::printf(",\"up\":");
        PrintVec(camera.up);
        std::printf(",\"keys\":[");
        for (int k = 0; k < 3; ++k) {
            if (k) std::putchar(',');
            PrintVec(camera.keys[k].position);
        }
        std::printf("]}\n");
    }
    // Write errors are checked once, at the end. A failed write to stdout anywhere in the loop
    // becomes exit code 1.
    return std::ferror(stdout) ? 1 : 0;
}

// DescribeObject fills one JSON object per scene object. An empty list gives an empty array.
void WriteList(JsonWriter& json, const char* key, const orv::ObjectList& list) {
    json.BeginArray(key);
    for (const orv::SceneObject* object : list) {
        json.BeginObject();
        orv::DescribeObject(*object, json);
        json.EndObject();
    }
    json.EndArray();
}

int RunDump(int argc, char** argv) {
    DumpOptions o;
    // The default is set before parsing, so --data can override it. An empty settings path falls
    // back to the current folder.
    o.dataDir = orv::CurrentSettings().path[0] ? orv::CurrentSettings().path : ".";
    std::string problem;
    if (!orv::cli::ParseOptions(DumpOptionTable(o), argc, argv, &problem))
        return Usage(problem.c_str());
    const std::string& data_dir = o.dataDir;
    // An empty --world becomes null, which makes ChooseRunWorld pick the world below.
    const char* world_name = o.world.empty() ? nullptr : o.world.c_str();
    const uint64_t steps = o.steps;
    const double dt = o.dt;

    // The archive is checked before SetArchivePath and before any GL context exists. A missing or
    // unreadable data.sdd therefore fails early with exit code 1.
    const std::string archive = data_dir + "/data.sdd";
    std::string why;
    if (!orv::ArchiveOpens(archive, &why)) {
        std::fprintf(stderr, "orvello-scene: cannot open %s: %s\n", archive.c_str(), why.c_str());
        return 1;
    }
    orv::SetArchivePath(archive);

    // The context only lets the load create textures; nothing in this function draws to it.
    orv::platform::HeadlessGL gl(64, 64);
    if (!gl.ok()) {
        std::fprintf(stderr, "orvello-scene: no offscreen OpenGL context: %s\n",
                     gl.error().c_str());
        return 1;
    }

    // Cleared here so the "diagnostics" array holds only warnings from this load and the update
    // steps that follow.
    orv::ClearDiagnostics();
    // Loaded as the saver loads it, glyphs included, so that every texture and list gets the
    // name it has in the saver.
    orv::DigitGlyphs glyphs;
    // afterTextures runs once the textures are loaded and builds the digit glyphs from them.
    // glyphs is declared above and outlives the load that uses it.
    orv::SceneLoadSteps load_steps;
    load_steps.afterTextures = [&glyphs](const orv::SceneResources& resources) {
        orv::BuildDigitGlyphs(resources, glyphs);
    };
    load_steps.viewHeight = orv::CurrentSettings().height;
    orv::Scene scene;
    orv::Camera camera;
    orv::LoadSceneContent(scene, camera, load_steps);
    orv::World* world = nullptr;
    // An unknown name exits with 2, like a usage error. Without a name, ChooseRunWorld may return
    // null; the steps are then skipped, but the dump still prints.
    if (world_name) {
        world = orv::FindWorld(scene.worlds, world_name);
        if (!world) {
            std::fprintf(stderr, "orvello-scene: no world named \"%s\"\n", world_name);
            return 2;
        }
    } else {
        world = orv::ChooseRunWorld(scene);
    }

    // Seeding after the load means the updates start from seed S, whatever the load drew from the
    // generator.
    orv::SeedRandom(o.seed);
    if (world) {
        // Each step updates the three lists in a fixed order: before, main, after. objectsBefore
        // and objectsAfter are dereferenced, so any world found here must have them set.
        for (uint64_t i = 0; i < steps; ++i) {
            orv::UpdateList(*world->objectsBefore, dt);
            orv::UpdateList(world->objects, dt);
            orv::UpdateList(*world->objectsAfter, dt);
        }
    }

    // The document has four arrays: environments, worlds, textures and diagnostics. It is built
    // whole and printed in one call.
    JsonWriter json;
    json.BeginObject();
    json.BeginArray("environments");
    for (const auto& env : scene.environments) {
        json.BeginObject();
        json.String("name", env->name);
        WriteList(json, "firstpass", env->objectsBefore);
        WriteList(json, "postpass", env->objectsAfter);
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("worlds");
    for (const auto& w : scene.worlds) {
        json.BeginObject();
        json.String("name", w->name);
        // An empty env name is passed as nullptr instead of an empty string.
        json.String("env", w->envName[0] ? w->envName : nullptr);
        json.Bool("system", w->system);
        json.String("scenedir", w->scenedir);
        WriteList(json, "objects", w->objects);
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("textures");
    for (const orv::TextureInfo& t : scene.resources.TextureList()) {
        json.BeginObject();
        json.String("path", t.path.c_str());
        json.Int("id", t.id);
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("diagnostics");
    // These include warnings raised by the update steps as well as by the load.
    for (const orv::Diagnostic& d : orv::Diagnostics()) {
        json.BeginObject();
        json.String("entry", d.entry.c_str());
        json.Int("line", d.line);
        json.String("message", d.message.c_str());
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    std::printf("%s\n", json.str().c_str());
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace

// Arguments after the command word go to RunPath or RunDump. Asking for help prints to stdout and
// exits 0, while a missing or unknown command prints to stderr and exits 2.
int main(int argc, char** argv) {
    orv::ServeConfinedJobIfAsked(argc, argv);  // a helper for a confined job ends here
    if (argc < 2) return Usage(nullptr);
    orv::ConnectPlatformServices();
    const std::string command = argv[1];
    if (command == "path") return RunPath(argc - 2, argv + 2);
    if (command == "dump") return RunDump(argc - 2, argv + 2);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    return Usage(("unknown command '" + command + "'").c_str());
}
