// A long run of the saver's frame loop, offscreen: the demo scene and generated scenes that hold
// every kind of object and every particle mode, each run for a given span of simulated time with
// random frame times from 0 to 0.5 s. Every frame (finished like a buffer swap would) it checks
// that no object or camera field has turned NaN or infinite and that OpenGL reported no error;
// it compares resident memory after a warm-up with that at the end (see kSampleFrames). The
// scenes must load without a warning. Prints one JSON document and exits 1 if any check failed.
//
//   long_run [--data DIR] [--minutes M] [--seed S] [--size WxH] [--scene NAME]...
//
// DIR holds the demo's data.sdd (default: the build's demo scene); the generated scenes take
// their pictures and meshes from it. M is simulated minutes per scene (default 60). NAME is
// "demo", "kinds" or "particles" (default: all three).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/confined_helper.h"
#include "app/frame.h"
#include "app/platform_services.h"
#include "app/run_loop.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "core/diagnostics.h"
#include "objects/describe.h"
#include "objects/object_kinds.h"
#include "objects/particle_system.h"
#include "platform/clock.h"
#include "platform/headless_gl.h"
#include "platform/process.h"
#include "resources/archive.h"
#include "resources/gl_api.h"
#include "resources/rar_writer.h"

namespace orv {
namespace {

// ---- The scenes ---------------------------------------------------------------------------

// Every object kind with the keywords that change how it moves or draws, in a "system" world
// (lights at the origin). Pictures and meshes are the demo's.
constexpr char kKindsObjects[] = R"(geometry meshes\asteroid.dat
sphere
begin Sun
geo
radius 9000
rotation V(0 0 1) 0 2
period 4
texture textures\planet.jpg
end
sphere
begin Wire
wire
specular
radius 3000
position V(30000 0 0)
rotation V(0 1 0) 10 40
end
sphere
begin Moon
moon
orbit
flash
radius 1500
position V(42000 0 0)
texture textures\moon1.jpg
end
sphere
begin Moonlet
sys
orbit
uranmoon
parent Moon
radius 300
position V(4000 0 0)
rotation V(0 1 0) 0 50
end
sphere
begin Rock
list
noised
plt
flash
rnd
radius 900
orient V(1 1 0) 45
position V(-20000 8000 5000)
texture textures\rock.jpg
end
sphere
begin Halo
atmo
alpha 0.5
radius 9300
texture textures\haze.jpg
end
sphere
begin Shell
scatter
detiling 3
radius 9800
texture textures\atmo.jpg
end
sphere
begin Band
ring
light
depth
radius 20000
orient V(1 0 0) 80
rotation V(0 0 1) 0 3
texture textures\ring.tga
end
sphere
begin Mask
mask
radius 9400
end
billboard
begin
oreol V(0 0 0) 9500
parent Sun V(0 0 0)
size 9500
alpha 0.4
texture textures\halo.tga
end
billboard
begin
parent Moon V(0 2000 0)
sys
blend
flash 0.3 0.2 0.9
size 600
tiling 2
color V(1 0.5 0.2)
texture textures\particle.tga
end
billboard
begin
orient off
depth
position V(0 60000 -90000)
up V(0 1 0.3)
right V(1 0 0)
size 20000
xy 2
rotation 30 0.5
texture textures\wisp.tga
end
flare
begin
parent Moon V(0 -1800 0)
size 30
focus 0.2
orient V(400 300 0)
rotation 0 0.2
flash 1
lumin 1.1
alpha 1 fade: 0.1 0.3
texture textures\sparkle.tga
lenseffect
	size 20
	texture textures\lens1.tga
	texture textures\lens2.tga
	texture textures\lens3.tga
end
flame
begin
parent Sun
orient V(0 0 0)
size 12000
angle 0.4
ell 0.7
offset 400
colorfrom V(1 0.8 0.3)
colorto V(1 0.2 0.1)
texture textures\plasma.tga
end
mesh
begin Boulder
position V(15000 -12000 9000)
look V(0.6 0 0.8)
right V(0.8 0 -0.6)
orient V(0 0 1) 35
scale 1500
light
material
	rock
	chrome
	map1 textures\rock.jpg
	map2 textures\rock.jpg
end
geometry meshes\station.dat
mesh
begin Station
position V(-15000 12000 -9000)
orient V(0 1 0) 20
scale 1200
illum
blend
color V(0.8 0.9 1)
material
	metal
	chrome
	map1 textures\hull.jpg
	map2 textures\hull.jpg
end
ps
begin
line
dens 200
texture textures\plasma.tga
end
ps
begin
circ
size 3000
dens 100
time 1
point1 V(0 0 0)
texture textures\ember.tga
end
ps
begin
flash
dens 40
time 0.02
point1 V(0 0 0)
rot V(0 0 1)
texture textures\bolt.tga
end
ps
begin
dens 10
texture textures\ember.tga
end
ENDWORLD
)";

// Particle systems in every mode, with the edge values a scene may give them: a single particle,
// a burst of radius 0 around its own position, a flash chain of one and of two, no mode at all,
// and a large jet.
constexpr char kParticleObjects[] = R"(ps
begin
line
dens 1
texture textures\plasma.tga
end
ps
begin
line
dens 1500
texture textures\plasma.tga
end
ps
begin
circ
size 0
dens 50
point1 V(0 0 0)
texture textures\ember.tga
end
ps
begin
circ
size 40000
dens 300
time 0
point1 V(5000 5000 5000)
point2 V(0 0 0)
texture textures\ember.tga
end
ps
begin
flash
dens 1
point1 V(0 0 0)
texture textures\bolt.tga
end
ps
begin
flash
dens 2
time 0.5
point1 V(1000 0 0)
rot V(0 1 0)
texture textures\bolt.tga
end
ps
begin
flash
dens 200
point1 V(0 0 -20000)
texture textures\bolt.tga
end
ps
begin
dens 0
circ
end
ps
begin
size 5
dens 100
texture textures\ember.tga
end
ENDWORLD
)";

constexpr char kSystemWorld[] =
    "world world\nenv space\nobjects objects.txt\nsystem\nscenedir generated\nend\nWORLD_END\n";
constexpr char kPlainWorld[] =
    "world world\nenv space\nobjects objects.txt\nscenedir generated\nend\nWORLD_END\n";

struct SceneSource {
    const char* name;
    const char* objects;  // null: the demo scene itself
    const char* worlds;
};

const SceneSource kScenes[] = {
    {"demo", nullptr, nullptr},
    {"kinds", kKindsObjects, kSystemWorld},
    {"particles", kParticleObjects, kPlainWorld},
};

// Writes an archive holding every entry of the demo's but "worlds.txt", replaced by `worlds`,
// and "objects.txt" with `objects`. False (with a message) when it cannot.
bool WriteGeneratedScene(const std::string& demo, const SceneSource& scene,
                         const std::string& path) {
    std::vector<StoredFile> files;
    const ArchiveListing listing = ListArchive(demo);
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        const ArchiveEntryInfo& e = listing.entries[i];
        if (e.directory() || EntryNamesMatch(e.name, "worlds.txt")) continue;
        ExtractResult r = ExtractEntryAt(demo, i);
        if (r.status != ExtractStatus::kOk) {
            std::fprintf(stderr, "long_run: cannot read %s from %s: %s\n", e.name.c_str(),
                         demo.c_str(), r.detail.c_str());
            return false;
        }
        files.push_back({e.name, std::vector<unsigned char>(r.data, r.data + r.size)});
        std::free(r.data);
    }
    auto text = [](const char* s) { return std::vector<unsigned char>(s, s + std::strlen(s)); };
    files.push_back({"worlds.txt", text(scene.worlds)});
    files.push_back({"objects.txt", text(scene.objects)});
    std::vector<unsigned char> bytes;
    std::string error;
    if (!WriteStoredRar(std::move(files), &bytes, &error)) {
        std::fprintf(stderr, "long_run: cannot write the %s scene: %s\n", scene.name,
                     error.c_str());
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out) std::fclose(out);
    if (!written) std::fprintf(stderr, "long_run: cannot write %s\n", path.c_str());
    return written;
}

// ---- Checks -------------------------------------------------------------------------------

// Remembers the first field that is not a finite number.
class FiniteCheck : public FieldWriter {
public:
    void Float(const char* key, double value) override { Check(key, value); }
    void Int(const char*, int64_t) override {}
    void Bool(const char*, bool) override {}
    void String(const char*, const char*) override {}
    void Vec(const char* key, const Vec3& v) override {
        Check(key, v.x);
        Check(key, v.y);
        Check(key, v.z);
    }
    void Quaternion(const char* key, const Quat& q) {
        Check(key, q.x);
        Check(key, q.y);
        Check(key, q.z);
        Check(key, q.w);
    }
    template <class T>
    void Each(const char* key, const std::vector<T>& values) {
        for (const T& v : values) Field(key, v);
    }

    bool failed() const { return !first.empty(); }
    std::string where;  // what is being checked, for the message
    std::string first;  // "sphere \"Sun\" field radius", once a field failed

private:
    void Field(const char* key, const Vec3& v) { Vec(key, v); }
    void Field(const char* key, float v) { Check(key, v); }
    void Check(const char* key, double value) {
        if (std::isfinite(value) || failed()) return;
        first = where + " field " + key;
    }
};

void CheckObject(const SceneObject& object, FiniteCheck& check) {
    check.where = std::string(KindName(object)) + " \"" + object.name + "\"";
    DescribeObject(object, check);
    if (object.kind() != ObjectKind::kParticleSystem) return;
    // The description gives the first particle only; every particle moves.
    const auto& ps = static_cast<const ParticleSystem&>(object);
    check.Each("positions", ps.positions);
    check.Each("velocities", ps.velocities);
    check.Each("accelerations", ps.accelerations);
    check.Each("ages", ps.ages);
    check.Each("lifetimes", ps.lifetimes);
}

void CheckCamera(const Camera& camera, FiniteCheck& check) {
    check.where = "camera";
    check.Vec("position", camera.position);
    check.Vec("eye", camera.eye);
    check.Vec("look", camera.look);
    check.Vec("up", camera.up);
    check.Quaternion("orientation", camera.orientation);
    check.Float("segmentTime", camera.segmentTime);
    for (const Keyframe& k : camera.keys) {
        check.Vec("keys.position", k.position);
        check.Vec("keys.gradient", k.gradient);
        check.Quaternion("keys.orientation", k.orientation);
        check.Quaternion("keys.inControl", k.inControl);
        check.Quaternion("keys.outControl", k.outControl);
    }
}

// Every object list of the scene: the environments' passes and the worlds' own objects.
template <class Visit>
void ForEachObject(const Scene& scene, Visit&& visit) {
    for (const auto& env : scene.environments) {
        for (const SceneObject* o : env->objectsBefore) visit(*o);
        for (const SceneObject* o : env->objectsAfter) visit(*o);
    }
    for (const auto& world : scene.worlds) {
        for (const SceneObject* o : world->objects) visit(*o);
    }
}

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// ---- The run ------------------------------------------------------------------------------

// Resident memory is sampled every kSampleFrames frames, after the free heap is handed back to
// the system. The driver's per-frame buffers come and go (tens of MiB with many large sprites),
// so single samples are noisy; a leak raises the floor. The memory at the start is the lowest
// sample between the warm-up (the driver builds what new state combinations need) and 30 % of
// the run, at the end the lowest of the last 20 %; the end may not be above the start by more
// than kAllowedGrowthMiB.
constexpr uint64_t kSampleFrames = 16;
constexpr double kWarmUpEnd = 0.1, kStartWindowEnd = 0.3, kEndWindowStart = 0.8;
constexpr double kAllowedGrowthMiB = 1.0;
// In shorter runs the warm-up is not over before the end (the driver still meets new state
// combinations as the camera goes round): their memory figures are printed but not judged.
constexpr double kJudgedMemoryFromSeconds = 600.0;

struct RunFigures {
    uint64_t frames = 0;
    double simulated = 0.0, wall = 0.0, load = 0.0;
    uint64_t rssLoaded = 0, rssStart = UINT64_MAX, rssEnd = UINT64_MAX, rssMax = 0;
    uint64_t glErrors = 0;
    GLenum firstGlError = GL_NO_ERROR;
    uint64_t nonFiniteFrames = 0;
    std::string firstNonFinite;
    size_t warnings = 0;
    LoadBudget used{LoadLimits{}};
    size_t objects = 0, particles = 0;
    std::vector<int> kinds = std::vector<int>(ObjectKinds().size());  // objects per kind's row
    int modes[5] = {};  // particle systems per ParticleMode value
};

// Random frame times from 0 to 0.5 s from a generator of its own (the scene's generator is the
// scene's), until the simulated time is spent; checks every frame.
class LongRunHost : public RunHost {
public:
    LongRunHost(double seconds, uint64_t seed, RunFigures& figures)
        : seconds_(seconds), state_(seed * 0x9E3779B97F4A7C15ull + 1), figures_(figures) {}

    bool KeepRunning() override { return figures_.simulated < seconds_; }
    double NextFrameTime() override {
        const double dt = 0.5 * NextUnit();
        figures_.simulated += dt;
        return dt;
    }
    void ClockTime(int* hour, int* minute, int* second) override {
        const auto s = static_cast<long>(figures_.simulated) + 12 * 3600;
        *hour = static_cast<int>(s / 3600 % 24);
        *minute = static_cast<int>(s / 60 % 60);
        *second = static_cast<int>(s % 60);
    }
    bool PresentFrame(uint64_t frame) override {
        glFinish();  // as a buffer swap would: the driver's queue must not pile up
        figures_.frames = frame;
        CountGlErrors(figures_);
        FiniteCheck check;
        ForEachObject(CurrentRun().scene, [&](const SceneObject& o) {
            if (!check.failed()) CheckObject(o, check);
        });
        if (!check.failed()) CheckCamera(CurrentRun().camera, check);
        if (check.failed()) {
            ++figures_.nonFiniteFrames;
            if (figures_.firstNonFinite.empty()) {
                figures_.firstNonFinite = check.first + " at frame " + std::to_string(frame);
            }
        }
        if (frame % kSampleFrames == 0) SampleMemory();
        return true;
    }
    void SampleMemory() {
        platform::ReleaseFreeMemory();
        const uint64_t rss = platform::ResidentBytes();
        const double share = figures_.simulated / seconds_;
        if (rss > figures_.rssMax) figures_.rssMax = rss;
        if (share >= kWarmUpEnd && share <= kStartWindowEnd && rss < figures_.rssStart)
            figures_.rssStart = rss;
        if (share >= kEndWindowStart && rss < figures_.rssEnd) figures_.rssEnd = rss;
    }

    static void CountGlErrors(RunFigures& figures) {
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
            if (figures.glErrors++ == 0) figures.firstGlError = e;
        }
    }

private:
    // splitmix64: a small generator with a fixed definition, so a seed repeats a run anywhere.
    double NextUnit() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
    }

    double seconds_;
    uint64_t state_;
    RunFigures& figures_;
};

void CountScene(const Scene& scene, RunFigures& figures) {
    ForEachObject(scene, [&](const SceneObject& o) {
        ++figures.objects;
        if (const ObjectKindInfo* row = FindObjectKind(o.kind()))
            ++figures.kinds[ObjectKinds().IndexOf(*row)];
        if (o.kind() != ObjectKind::kParticleSystem) return;
        const auto& ps = static_cast<const ParticleSystem&>(o);
        figures.particles += static_cast<size_t>(ps.particleCount);
        const auto mode = static_cast<size_t>(ps.mode);
        if (mode < 5) ++figures.modes[mode];
    });
}

bool RunScene(const std::string& archive, int width, int height, double seconds, uint32_t seed,
              RunFigures& figures) {
    SetArchivePath(archive);
    CurrentRun() = SceneRun{};
    CurrentRun().viewWidth = width;
    CurrentRun().viewHeight = height;
    ClearDiagnostics();
    LongRunHost host(seconds, seed, figures);

    const double load_start = platform::MonotonicSeconds();
    figures.used = LoadRun(host);
    StartRun(seed);
    glFinish();
    figures.load = platform::MonotonicSeconds() - load_start;
    LongRunHost::CountGlErrors(figures);
    figures.warnings = Diagnostics().size();
    CountScene(CurrentRun().scene, figures);
    if (!CurrentRun().currentWorld) {
        std::fprintf(stderr, "long_run: %s has no world\n", archive.c_str());
        return false;
    }
    platform::ReleaseFreeMemory();
    figures.rssLoaded = platform::ResidentBytes();

    const double start = platform::MonotonicSeconds();
    RunLoop(host);
    glFinish();
    figures.wall = platform::MonotonicSeconds() - start;
    return true;
}

bool MemoryJudged(const RunFigures& f) { return f.simulated >= kJudgedMemoryFromSeconds; }

bool MemoryHeld(const RunFigures& f) {
    return f.rssStart != UINT64_MAX && f.rssEnd != UINT64_MAX &&
           MiB(f.rssEnd) - MiB(f.rssStart) <= kAllowedGrowthMiB;
}

bool Passed(const RunFigures& f) {
    return f.glErrors == 0 && f.nonFiniteFrames == 0 && f.warnings == 0 &&
           (!MemoryJudged(f) || MemoryHeld(f));
}

// {"sphere":N,...} with every kind, in the order of the ObjectKind values.
std::string KindCounts(const RunFigures& f) {
    std::vector<const ObjectKindInfo*> rows;
    for (const ObjectKindInfo& row : ObjectKinds()) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(),
              [](const ObjectKindInfo* a, const ObjectKindInfo* b) { return a->kind < b->kind; });
    std::string out = "{";
    for (const ObjectKindInfo* row : rows) {
        if (out.size() > 1) out += ',';
        out += std::string("\"") + row->name + "\":" +
               std::to_string(f.kinds[ObjectKinds().IndexOf(*row)]);
    }
    return out + "}";
}

void PrintFigures(const char* name, const RunFigures& f, bool last) {
    std::printf(
        "    {\"scene\":\"%s\",\"ok\":%s,\"frames\":%llu,\"simulatedSeconds\":%.1f,"
        "\"wallSeconds\":%.1f,\"loadSeconds\":%.2f,\n"
        "     \"load\":{\"entryReads\":%u,\"entryBytes\":%llu,\"texels\":%llu,\"triangles\":%llu,"
        "\"objects\":%zu,\"particles\":%zu,\"warnings\":%zu},\n"
        "     \"kinds\":%s,\"particleModes\":{\"none\":%d,\"flash\":%d,\"line\":%d,\"circ\":%d},\n"
        "     \"rssAfterLoadMiB\":%.2f,\"rssStartMiB\":%.2f,\"rssEndMiB\":%.2f,\"rssMaxMiB\":%.2f,"
        "\"rssGrowthMiB\":%.2f,\"memoryJudged\":%s,\n"
        "     \"glErrors\":%llu,\"firstGlError\":\"0x%04x\",\"nonFiniteFrames\":%llu,"
        "\"firstNonFinite\":\"%s\"}%s\n",
        name, Passed(f) ? "true" : "false", static_cast<unsigned long long>(f.frames), f.simulated,
        f.wall, f.load, f.used.entryReadsUsed(),
        static_cast<unsigned long long>(f.used.entryBytesUsed()),
        static_cast<unsigned long long>(f.used.texelsUsed()),
        static_cast<unsigned long long>(f.used.trianglesUsed()), f.objects, f.particles,
        f.warnings, KindCounts(f).c_str(),
        f.modes[0], f.modes[2], f.modes[3], f.modes[4], MiB(f.rssLoaded), MiB(f.rssStart),
        MiB(f.rssEnd), MiB(f.rssMax), MiB(f.rssEnd) - MiB(f.rssStart),
        MemoryJudged(f) ? "true" : "false",
        static_cast<unsigned long long>(f.glErrors), f.firstGlError,
        static_cast<unsigned long long>(f.nonFiniteFrames), f.firstNonFinite.c_str(),
        last ? "" : ",");
}

struct Options {
    std::string data = ORVELLO_DEMO_DIR;
    double minutes = 60.0;
    uint32_t seed = 1;
    int width = 320, height = 240;
    std::vector<std::string> scenes;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: long_run [--data DIR] [--minutes M] [--seed S] [--size WxH] "
                 "[--scene demo|kinds|particles]...\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        ++i;
        char* end = nullptr;
        if (a == "--data") {
            o->data = v;
        } else if (a == "--minutes") {
            o->minutes = std::strtod(v, &end);
            if (*end || !(o->minutes > 0.0)) return false;
        } else if (a == "--seed") {
            o->seed = static_cast<uint32_t>(std::strtoul(v, &end, 10));
            if (*end) return false;
        } else if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &o->width, &o->height) != 2 || o->width < 16 ||
                o->height < 16)
                return false;
        } else if (a == "--scene") {
            o->scenes.push_back(v);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
    using namespace orv;
    ServeConfinedJobIfAsked(argc, argv);  // a helper for a confined job ends here
    Options options;
    if (!ParseOptions(argc, argv, &options)) return Usage();
    if (options.scenes.empty()) {
        for (const SceneSource& s : kScenes) options.scenes.push_back(s.name);
    }
    ConnectPlatformServices();
    platform::HeadlessGL gl(options.width, options.height);
    if (!gl.ok()) {
        std::fprintf(stderr, "long_run: no offscreen OpenGL context: %s\n", gl.error().c_str());
        return 1;
    }
    Settings& settings = CurrentSettings();
    settings.showClock = true;
    settings.showFps = true;
    SetDiagnosticsEcho(true);

    const std::string demo = options.data + "/data.sdd";
    std::string why;
    if (!ArchiveOpens(demo, &why)) {
        std::fprintf(stderr, "long_run: cannot open %s: %s\n", demo.c_str(), why.c_str());
        return 1;
    }
    // Generated scenes are written beside other temporary files, under a name of their own.
    std::error_code error;
    const std::string prefix = (std::filesystem::temp_directory_path(error) /
                                ("orvello-long-run-" + std::to_string(std::random_device{}())))
                                   .string();

    bool all_passed = true;
    std::printf("{\"minutesPerScene\":%.2f,\"seed\":%u,\"size\":[%d,%d],\"scenes\":[\n",
                options.minutes, options.seed, options.width, options.height);
    for (size_t i = 0; i < options.scenes.size(); ++i) {
        const std::string& name = options.scenes[i];
        const SceneSource* source = nullptr;
        for (const SceneSource& s : kScenes) {
            if (name == s.name) source = &s;
        }
        if (!source) return Usage();
        std::string archive = demo;
        if (source->objects) {
            archive = prefix + "-" + name + ".sdd";
            if (!WriteGeneratedScene(demo, *source, archive)) return 1;
        }
        RunFigures figures;
        const bool ran = RunScene(archive, options.width, options.height, options.minutes * 60.0,
                                  options.seed, figures);
        if (source->objects) std::remove(archive.c_str());
        all_passed = all_passed && ran && Passed(figures);
        PrintFigures(name.c_str(), figures, i + 1 == options.scenes.size());
        std::fflush(stdout);
    }
    std::printf("], \"ok\":%s}\n", all_passed ? "true" : "false");
    return all_passed ? 0 : 1;
}
