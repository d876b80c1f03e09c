// Cost of the particle systems' Update per particle in each mode, of reading object
// description files of mixed kinds (throughput at several sizes, to show it grows linearly), and
// of loading a whole world of 10,000 and 100,000 objects that each name a recent parent.
// Cost of drawing a flame and a particle system in each mode on a small offscreen picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/gl_state.h"
#include "camera/camera.h"
#include "core/diagnostics.h"
#include "core/random.h"
#include "objects/flame.h"
#include "objects/object_list.h"
#include "objects/particle_system.h"
#include "platform/headless_gl.h"
#include "resources/archive.h"
#include "resources/gl_api.h"
#include "resources/rar_writer.h"
#include "resources/scene_resources.h"
#include "scene/object_reader.h"
#include "scene/scene.h"
#include "scene/world.h"

namespace {

constexpr int kParticles = 10000;

// Reads `text` as an object file; `store` keeps the objects.
orv::ObjectList ReadText(orv::ObjectStore& store, const std::string& text) {
    orv::SceneResources resources;
    orv::ObjectList list;
    orv::SharedObjectFile().OpenBytes("bench.txt", text.data(), text.size());
    orv::ReadOpenObjectFile({store, resources, 800}, list);
    return list;
}

orv::ParticleSystem& LoadSystem(orv::ObjectStore& store, const char* mode) {
    orv::SeedRandom(1);
    const std::string text = std::string("ps\nbegin\n") + mode +
                             "\nsize 2000\npoint1 V(0 0 0)\ndens " + std::to_string(kParticles) +
                             "\nend\nENDWORLD\n";
    const orv::ObjectList list = ReadText(store, text);
    return static_cast<orv::ParticleSystem&>(*list.at(0));
}

void SetPerParticle(benchmark::State& state) {
    state.counters["per_particle"] = benchmark::Counter(
        kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A steady run of 60 Hz frames: in the line mode particles restart as they expire, in the circ
// mode a burst comes every 2 to 3 seconds, in the flash mode a tick comes every few frames.
void BM_ParticleUpdateFrame(benchmark::State& state, const char* mode) {
    orv::ObjectStore store;
    orv::ParticleSystem& ps = LoadSystem(store, mode);
    for (auto _ : state) {
        ps.Update(1.0 / 60.0);
        benchmark::DoNotOptimize(ps.positions.data());
    }
    SetPerParticle(state);
}
BENCHMARK_CAPTURE(BM_ParticleUpdateFrame, line, "line");
BENCHMARK_CAPTURE(BM_ParticleUpdateFrame, circ, "circ");
BENCHMARK_CAPTURE(BM_ParticleUpdateFrame, flash, "flash");

// The most expensive frames: every update starts a circ burst (ten draws and two rotations per
// particle), or lays a new lightning chain.
void BM_ParticleUpdateBurst(benchmark::State& state) {
    orv::ObjectStore store;
    orv::ParticleSystem& ps = LoadSystem(store, "circ");
    for (auto _ : state) {
        ps.Update(3.5);  // longer than any burst period
        benchmark::DoNotOptimize(ps.positions.data());
    }
    SetPerParticle(state);
}
BENCHMARK(BM_ParticleUpdateBurst);

void BM_ParticleUpdateNewFlash(benchmark::State& state) {
    orv::ObjectStore store;
    orv::ParticleSystem& ps = LoadSystem(store, "flash");
    for (auto _ : state) {
        ps.tickCount = 2 * kParticles;  // the next tick starts a new flash
        ps.Update(0.06);                // longer than any tick period
        benchmark::DoNotOptimize(ps.positions.data());
    }
    SetPerParticle(state);
}
BENCHMARK(BM_ParticleUpdateNewFlash);

// A file of `objects` objects cycling through the six kinds, with typical keyword blocks. Every
// "parent" names the first object, as when a whole system orbits one sun; with
// `recent_parents` each flame names the mesh just before it instead, which makes every lookup
// scan the whole list read so far.
std::string MixedObjectFile(int objects, bool recent_parents) {
    // No "geometry" line: loading a mesh entry would measure the archive and GL, not the reader.
    std::string text = "mesh\nbegin Sun\nscale 3\nend\n";
    for (int i = 1; i < objects; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 6) {
            case 0:
                text += "sphere\nbegin S" + n +
                        "\nradius 2\nposition V(10 0 " + n +
                        ")\ntexture textures\\earth.jpg\nparent Sun\nend\n";
                break;
            case 1:
                text += "billboard\nbegin\nposition V(1 2 3)\ntexture textures\\glow.tga\n"
                        "size 40\nend\n";
                break;
            case 2:
                text += "flare\nbegin\nposition V(0 0 -9000)\ntexture textures\\flare.jpg\n"
                        "parent Sun\nend\n";
                break;
            case 3:
                text += "mesh\nbegin M" + n +
                        "\nposition V(4 5 6)\norient V(0 1 0) 30\nscale 1.5\nmaterial\n"
                        "\tmetal\n\tchrome\n\tmap1 textures\\hull.jpg\n\tmap2 none\nblend\n"
                        "color V(0.5 1 1)\nend\n";
                break;
            case 4:
                text += "flame\nbegin\nsize 300\nangle 0.1\nell 1.2\noffset 40\n"
                        "orient V(0 0 0)\ncolorfrom V(1 0.8 0.2)\ncolorto V(1 0 0)\nparent " +
                        (recent_parents ? "M" + std::to_string(i - 1) : std::string("Sun")) +
                        "\nend\n";
                break;
            default:
                text += "ps\nbegin\ntexture textures\\spark.tga\ncirc\nsize 500\n"
                        "point1 V(0 0 0)\ndens 20\ntime 2\nend\n";
                break;
        }
    }
    return text + "ENDWORLD\n";
}

void ReadMixedFile(benchmark::State& state, bool recent_parents) {
    const std::string text = MixedObjectFile(static_cast<int>(state.range(0)), recent_parents);
    orv::ObjectStore store;
    for (auto _ : state) {
        orv::ClearDiagnostics();
        orv::SeedRandom(1);
        orv::ObjectList list = ReadText(store, text);
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        list.clear();
        store = orv::ObjectStore();  // the objects of this pass go
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadObjectFile(benchmark::State& state) { ReadMixedFile(state, false); }
BENCHMARK(BM_ReadObjectFile)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadObjectFileRecentParents(benchmark::State& state) { ReadMixedFile(state, true); }
BENCHMARK(BM_ReadObjectFileRecentParents)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// An object file of `count` objects numbered from `first`, where every object names a recent
// parent: each sphere the sphere before it, each billboard, flare and flame the last sphere. The
// first sphere of a second file names the last sphere of the file before.
std::string ChainedObjectFile(int first, int count) {
    std::string text = "sphere\nbegin O" + std::to_string(first) + "\n";
    if (first > 0) text += "parent O" + std::to_string(first - 4) + "\n";
    text += "end\n";
    std::string last = "O" + std::to_string(first);
    for (int i = first + 1; i < first + count; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
            case 1:
                text += "billboard\nbegin\nparent " + last + " V(0 100 0)\nsize 40\nend\n";
                break;
            case 2:
                text += "flare\nbegin\nparent " + last + " V(0 0 0)\nsize 10\nend\n";
                break;
            case 3:
                text += "flame\nbegin\nparent " + last + "\nsize 300\nend\n";
                break;
            default:
                text += "sphere\nbegin O" + n + "\nsys\nparent " + last +
                        "\nradius 2\nposition V(10 0 0)\nend\n";
                last = "O" + n;
                break;
        }
    }
    return text + "ENDWORLD\n";
}

// A data archive holding one world of `objects` objects in two object files.
bool WriteChainedArchive(const std::string& path, int objects) {
    const int half = objects / 2;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"env.txt", "env space\nend\nENV_END\n"},
        {"worlds.txt", "world world\nenv space\nobjects a.txt\nobjects b.txt\nend\nWORLD_END\n"},
        {"a.txt", ChainedObjectFile(0, half)},
        {"b.txt", ChainedObjectFile(half, objects - half)},
    };
    std::vector<orv::StoredFile> files;
    for (const auto& [name, text] : texts)
        files.push_back({name, std::vector<unsigned char>(text.begin(), text.end())});
    std::vector<unsigned char> bytes;
    std::string error;
    if (!orv::WriteStoredRar(std::move(files), &bytes, &error)) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Loading the environments and worlds as the saver does (no textures or geometry): time per
// object stays the same from 10,000 to 100,000 objects when parent lookups do not grow with the
// list.
void BM_LoadWorldRecentParents(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::string path = "/tmp/orvello_bench_chain_" + std::to_string(objects) + ".sdd";
    if (!WriteChainedArchive(path, objects)) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    const std::string previous = orv::ArchivePath();
    orv::SetArchivePath(path);
    size_t loaded = 0;
    for (auto _ : state) {
        orv::ClearDiagnostics();
        orv::SeedRandom(1);
        orv::Scene scene;
        const orv::ObjectLoad load{scene.objects, scene.resources, 800};
        orv::LoadEnvironments(scene.environments, load, "env.txt");
        orv::LoadWorlds(scene.worlds, scene.environments, load, "worlds.txt");
        loaded = scene.worlds.empty() ? 0 : scene.worlds[0]->objects.size();
        state.PauseTiming();
        scene = orv::Scene();  // the objects of this pass go, untimed
        state.ResumeTiming();
    }
    orv::SetArchivePath(previous);
    std::remove(path.c_str());
    if (loaded != static_cast<size_t>(objects)) {
        state.SkipWithError("the world did not load whole");
        return;
    }
    if (!orv::Diagnostics().empty()) {
        state.SkipWithError(orv::Diagnostics().front().message.c_str());
        return;
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(objects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadWorldRecentParents)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Drawing: immediate-mode calls plus the fill of a 320 x 240 picture (waited for with
// glFinish), seen from 60000 units away so that sprites cover a few pixels each.
constexpr int kDrawnParticles = 1000;

bool StartPicture(benchmark::State& state, orv::platform::HeadlessGL& gl, orv::Camera& camera) {
    if (!gl.ok()) {
        state.SkipWithError(gl.error().c_str());
        return false;
    }
    orv::InitOpenGL(320, 240);
    camera.eye = camera.position = orv::Vec3(0.0f, 0.0f, 60000.0f);
    glLoadIdentity();
    camera.ApplyView();
    return true;
}

void BM_ParticleDraw(benchmark::State& state, orv::ParticleMode mode) {
    orv::platform::HeadlessGL gl(320, 240);
    orv::Camera camera;
    if (!StartPicture(state, gl, camera)) return;
    orv::SeedRandom(1);
    orv::ParticleSystem ps;
    ps.mode = mode;
    ps.size = 2000.0f;
    ps.CreateParticles(kDrawnParticles);
    for (int frame = 0; frame < 30; ++frame) ps.Update(1.0 / 60.0);
    const orv::FrameContext frame{camera, 320, 240};
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ps.Draw(frame);
        gl.Finish();
    }
    state.counters["per_particle"] = benchmark::Counter(
        kDrawnParticles,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_ParticleDraw, line, orv::ParticleMode::kLine);
BENCHMARK_CAPTURE(BM_ParticleDraw, circ, orv::ParticleMode::kCirc);
BENCHMARK_CAPTURE(BM_ParticleDraw, flash, orv::ParticleMode::kFlash);

// A flame recomputes its 201 ring points for each of its four bands and its line every frame.
void BM_FlameDraw(benchmark::State& state) {
    orv::platform::HeadlessGL gl(320, 240);
    orv::Camera camera;
    if (!StartPicture(state, gl, camera)) return;
    orv::Flame flame;
    flame.radius = 20000.0f;
    flame.bandWidth = 2000.0f;
    const orv::FrameContext frame{camera, 320, 240};
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        flame.Draw(frame);
        gl.Finish();
    }
}
BENCHMARK(BM_FlameDraw);

}  // namespace
