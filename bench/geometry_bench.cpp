// Loading a 50,000-triangle mesh: parsing the bytes alone (with and without noise), and parsing
// plus compiling the display list in a headless OpenGL context.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/portable.h"
#include "core/random.h"
#include "platform/headless_gl.h"
#include "resources/geometry.h"
#include "resources/gl_api.h"
#include "resources/mesh_file.h"
#include "tests/support/le_bytes.h"

namespace {

using orv::test::PutFloat;
using orv::test::PutU32;

// A UV sphere of 250 x 100 quads (50,000 triangles), laid out as a mesh file.
std::string SphereMeshBytes() {
    // Seam column and both pole rings are duplicated so texture coordinates run 0 to 1:
    // (250+1)·(100+1) = 25,351 vertices and 2·250·100 = 50,000 faces.
    constexpr uint32_t kAround = 250, kUp = 100;
    const uint32_t vertices = (kAround + 1) * (kUp + 1);
    const uint32_t faces = 2 * kAround * kUp;
    std::string out;
    PutU32(out, vertices);
    PutU32(out, faces);
    // The header is vertex count, face count, then texture coordinate count.
    PutU32(out, vertices);  // one texture coordinate per vertex
    // Ring-major numbering with 251 vertices per ring, e.g. index(3, 2) = 2·251 + 3 = 505.
    auto index = [&](uint32_t i, uint32_t j) { return j * (kAround + 1) + i; };
    auto point = [&](uint32_t i, uint32_t j, float out_xyz[3]) {
        // a is the longitude, 0 to 2π; b runs 0 to π from pole to pole, so j = 0 gives z = 1 and j
        // = 100 gives z = −1.
        const double a = 2 * orv::kPi * i / kAround, b = orv::kPi * j / kUp;
        out_xyz[0] = static_cast<float>(std::sin(b) * std::cos(a));
        out_xyz[1] = static_cast<float>(std::sin(b) * std::sin(a));
        out_xyz[2] = static_cast<float>(std::cos(b));
    };
    for (uint32_t j = 0; j <= kUp; ++j)
        for (uint32_t i = 0; i <= kAround; ++i) {
            float p[3];
            point(i, j, p);
            for (float c : p) PutFloat(out, c);
        }
    std::string corners;  // vertex indices; texture indices are the same
    for (uint32_t j = 0; j < kUp; ++j)
        for (uint32_t i = 0; i < kAround; ++i) {
            // Each quad splits into two triangles sharing the diagonal from (i, j) to (i+1, j+1).
            const uint32_t q[6] = {index(i, j), index(i + 1, j), index(i + 1, j + 1),
                                   index(i, j), index(i + 1, j + 1), index(i, j + 1)};
            for (uint32_t v : q) PutU32(corners, v);
        }
    // The same corner list is written twice: once as vertex indices, once as texture indices.
    out += corners;
    out += corners;
    // One texture coordinate (i/250, j/100) per vertex, in vertex order.
    for (uint32_t j = 0; j <= kUp; ++j)
        for (uint32_t i = 0; i <= kAround; ++i) {
            PutFloat(out, static_cast<float>(i) / kAround);
            PutFloat(out, static_cast<float>(j) / kUp);
        }
    // Three normals per face, one for each corner, in corner order; on a unit sphere the normal
    // equals the position, so point() gives it.
    for (uint32_t j = 0; j < kUp; ++j)
        for (uint32_t i = 0; i < kAround; ++i) {
            const uint32_t q[6][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& c : q) {
                float n[3];
                point(c[0], c[1], n);
                for (float v : n) PutFloat(out, v);
            }
        }
    return out;
}

// Built once on first use and shared by every benchmark and iteration, so building the sphere
// stays out of the timings.
const std::string& Bytes() {
    static const std::string bytes = SphereMeshBytes();
    return bytes;
}

void BM_ParseMesh50k(benchmark::State& state) {
    const bool noise = state.range(0) != 0;
    orv::SeedRandom(1);
    for (auto _ : state) {
        orv::MemFile file;
        file.OpenBytes("meshes\\bench.dat", Bytes().data(), Bytes().size());
        orv::MeshData mesh;
        const bool ok = orv::ReadMeshFile(file, noise, mesh);
        // A refused parse or a wrong face count would make the timing meaningless, so the run is
        // marked as failed.
        if (!ok || mesh.faces.size() != 50000) state.SkipWithError("mesh refused");
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    // Iterations times file size gives the parse throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes().size()));
}
BENCHMARK(BM_ParseMesh50k)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadGeometry50k(benchmark::State& state) {
    // A 64 x 64 context is enough to compile the list; without one the benchmark is skipped rather
    // than failed.
    orv::platform::HeadlessGL gl(64, 64);
    if (!gl.ok()) {
        state.SkipWithError(gl.error().c_str());
        return;
    }
    for (auto _ : state) {
        orv::MemFile file;
        file.OpenBytes("meshes\\bench.dat", Bytes().data(), Bytes().size());
        orv::GeometryHolder holder;
        orv::LoadGeometry(holder, file, false);  // parse, compile, glFinish
        // Deleting the list is kept out of the timed part, so only load and compile are measured.
        state.PauseTiming();
        glDeleteLists(holder.list, 1);  // the saver never deletes; the benchmark must not pile up
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadGeometry50k)->Unit(benchmark::kMillisecond);

}  // namespace
