/*
 * Tests the mesh reader and the display-list builders for geometry. Helpers encode a mesh into the
 * entry layout and pass the bytes through an in-memory file to ReadMeshFile or LoadGeometry. The
 * reader tests need no OpenGL and check decoding order, refusal with exactly one diagnostic,
 * trailing bytes, and how many random draws the noise option takes. The GeometryGL fixture opens a
 * headless 64 by 64 context and replays lists in feedback mode, mapping window coordinates back to
 * object space so positions, texture coordinates, colours and lit normals can be compared corner
 * by corner. The last tests cover the sphere shells and ring, the built-in geometry set, and
 * per-scene ownership of lists through SceneResources.
 */
#include "resources/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "core/math3d.h"
#include "core/random.h"
#include "platform/headless_gl.h"
#include "resources/archive.h"
#include "resources/gl_api.h"
#include "resources/mesh_file.h"
#include "resources/scene_resources.h"
#include "tests/support/le_bytes.h"
#include "tests/support/test_archive.h"

// Mesa's software driver keeps a block of about 1 MB that it allocates the first time a context
// draws in feedback mode and never frees, even when the context is destroyed. It is the
// driver's, not ours; keep LeakSanitizer quiet about it in this test program only.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
// LeakSanitizer's thread tracer (GCC 12 runtime) can crash on the dynamic TLS of the dlopen'ed
// Mesa driver ("Tracer caught signal 11" after "DTLS ... at" a bogus range); not tracking
// __tls_get_addr avoids it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace orv {
namespace {

// ---- Writing mesh files -------------------------------------------------------------------

struct TestFace {
    // Three vertex indices, three texture coordinate indices and three normals, one of each per
    // corner; Encode writes each kind in its own section of the file, not interleaved per face.
    uint32_t v[3];
    uint32_t t[3];
    Vec3 n[3];
};

// Positions and texture coordinates are shared pools that faces index into, while normals are
// stored inside the faces, so an encoded mesh carries 36 normal bytes per face.
struct TestMesh {
    std::vector<Vec3> positions;
    std::vector<TestFace> faces;
    std::vector<TexCoord> texcoords;
};

using orv::test::PutFloat;
using orv::test::PutU32;

void PutVec3(std::string& out, const Vec3& v) {
    PutFloat(out, v.x);
    PutFloat(out, v.y);
    PutFloat(out, v.z);
}

// Writes a 12-byte header of vertex, face and texture coordinate counts, then positions, every
// face's vertex indices, every face's texture indices, the texture coordinates and finally every
// face's normals. For Quad that is 12 + 48 + 24 + 24 + 40 + 72 = 220 bytes, the size quoted by the
// truncation cases.
std::string Encode(const TestMesh& m) {
    std::string out;
    PutU32(out, static_cast<uint32_t>(m.positions.size()));
    PutU32(out, static_cast<uint32_t>(m.faces.size()));
    PutU32(out, static_cast<uint32_t>(m.texcoords.size()));
    for (const Vec3& p : m.positions) PutVec3(out, p);
    // All vertex index triples come before any texture index triple, so face 0's first vertex
    // index sits at byte 12 + 12 × vertex count, which is 60 for Quad.
    for (const TestFace& f : m.faces)
        for (uint32_t i : f.v) PutU32(out, i);
    for (const TestFace& f : m.faces)
        for (uint32_t i : f.t) PutU32(out, i);
    for (const TexCoord& t : m.texcoords) {
        PutFloat(out, t.u);
        PutFloat(out, t.v);
    }
    for (const TestFace& f : m.faces)
        for (const Vec3& n : f.n) PutVec3(out, n);
    return out;
}

// Overwrites the 32-bit value at byte `offset` (counts are at 0, 4, 8).
std::string Patched(std::string bytes, size_t offset, uint32_t value) {
    // Takes the bytes by value and returns the altered copy, so one good encoding can seed many
    // cases without being changed.
    std::string v;
    PutU32(v, value);
    bytes.replace(offset, 4, v);
    return bytes;
}

// A quad of two triangles sharing the diagonal 0-2, not in the z = 0 plane, with texture
// indices that differ from the vertex indices and a distinct unit normal at every corner.
TestMesh Quad() {
    // Texture indices {4, 2, 1} and {0, 3, 4} differ from the vertex indices, so a reader that
    // mixed up the two index sections would return the wrong texture coordinates. No normal has a
    // negative component, so the lighting check can read n · dir directly from the red channel
    // without clamping getting in the way.
    TestMesh m;
    m.positions = {{-1.0f, -1.0f, 0.25f}, {1.0f, -1.0f, -0.5f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.5f}};
    m.texcoords = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {0.5f, 0.25f}};
    m.faces = {
        {{0, 1, 2}, {4, 2, 1}, {{0.48f, 0.6f, 0.64f}, {0.6f, 0.8f, 0.0f}, {0.0f, 0.6f, 0.8f}}},
        {{0, 2, 3}, {0, 3, 4}, {{0.8f, 0.0f, 0.6f}, {0.0f, 0.0f, 1.0f}, {0.36f, 0.48f, 0.8f}}},
    };
    return m;
}

// What the list should emit for each corner, in order.
struct ExpectedCorner {
    Vec3 position;
    TexCoord texcoord;
    Vec3 normal;
};

// Expands faces into corners in face order, corners 0 to 2, looking up positions and texture
// coordinates through the face's indices. For Quad, corners 0 to 5 are vertices 0, 1, 2, 0, 2, 3.
// Indices are not range-checked here, so only meshes whose indices fit may be passed in.
std::vector<ExpectedCorner> CornersOf(const TestMesh& m) {
    std::vector<ExpectedCorner> out;
    for (const TestFace& f : m.faces)
        for (int c = 0; c < 3; ++c) out.push_back({m.positions[f.v[c]], m.texcoords[f.t[c]], f.n[c]});
    return out;
}

// The entry name that every diagnostic from Read and from the fixture loads is expected to carry,
// unless a test passes its own name.
constexpr const char* kEntry = "meshes\\test.dat";

void Fill(MemFile& file, const std::string& bytes, const char* name = kEntry) {
    file.OpenBytes(name, bytes.data(), bytes.size());
}

// Each call opens a fresh MemFile. The only state shared between reads is the global diagnostics
// list and the global random generator.
bool Read(const std::string& bytes, bool noise, MeshData& mesh) {
    MemFile file;
    Fill(file, bytes);
    return ReadMeshFile(file, noise, mesh);
}

// ---- Reading mesh files (no OpenGL) --------------------------------------------------------

TEST(ReadMeshFile, ReadsEveryArrayInFileOrder) {
    const TestMesh quad = Quad();
    MeshData mesh;
    // Diagnostics are global and accumulate, so they are cleared first to make the emptiness check
    // see only this read.
    ClearDiagnostics();
    ASSERT_TRUE(Read(Encode(quad), false, mesh));
    EXPECT_TRUE(Diagnostics().empty());

    size_t i = 0;
    const std::vector<ExpectedCorner> want = CornersOf(quad);
    // The callback receives the normal, then the texture coordinate, then the position. An ASSERT
    // inside the lambda only returns from the lambda, so the count check after the walk is what
    // catches extra corners or missing ones.
    ForEachCorner(mesh, [&](const Vec3& n, const TexCoord& t, const Vec3& p) {
        ASSERT_LT(i, want.size());
        EXPECT_EQ(p.x, want[i].position.x);
        EXPECT_EQ(p.y, want[i].position.y);
        EXPECT_EQ(p.z, want[i].position.z);
        EXPECT_EQ(t.u, want[i].texcoord.u);
        EXPECT_EQ(t.v, want[i].texcoord.v);
        EXPECT_EQ(n.x, want[i].normal.x);
        EXPECT_EQ(n.y, want[i].normal.y);
        EXPECT_EQ(n.z, want[i].normal.z);
        ++i;
    });
    EXPECT_EQ(i, 6u);
}

TEST(ReadMeshFile, RefusesCountsAndIndicesThatDoNotFit) {
    const std::string good = Encode(Quad());
    // Clearing only the pool leaves face 0's texture indices at {4, 2, 1}. The expected warning
    // names index 4, which is face 0's first corner.
    TestMesh no_texcoords = Quad();
    no_texcoords.texcoords.clear();
    TestMesh bad_vertex = Quad();
    bad_vertex.faces[1].v[2] = 4;  // one past the last vertex
    TestMesh bad_texcoord = Quad();
    bad_texcoord.faces[0].t[1] = 0xffffffffu;
    // Every byte present for one triangle more than a mesh may have (all indices 0).
    std::string too_many(MeshFileSize(1, kMaxMeshTriangles + 1, 1), '\0');
    // A zero-filled string of the full expected size cannot be refused as truncated, so only the
    // triangle limit can reject it. The counts 1, limit + 1 and 1 are then written at offsets 0, 4
    // and 8, and the expected 1000001 in the warning is that limit plus one.
    too_many = Patched(Patched(Patched(too_many, 0, 1), 4, kMaxMeshTriangles + 1), 8, 1);

    // Each case must be refused with exactly one diagnostic that names kEntry and whose text
    // contains the warning fragment.
    struct Case {
        const char* name;
        std::string bytes;
        const char* warning;  // a part of the expected warning
    } cases[] = {
        {"header cut short", good.substr(0, 7), "too short for its 12-byte header"},
        {"last normal cut short by one byte", good.substr(0, good.size() - 1), "need 220 bytes"},
        {"positions missing", good.substr(0, 20), "need 220 bytes"},
        {"vertex count beyond the entry", Patched(good, 0, 1000), "1000 vertices"},
        {"all counts at their maximum", Patched(Patched(Patched(good, 0, ~0u), 4, ~0u), 8, ~0u),
         "4294967295 vertices"},
        {"face count beyond the entry", Patched(good, 4, 0x10000000u), "268435456 faces"},
        {"vertex index one past the end", Encode(bad_vertex),
         "face 1 corner 2: vertex index 4 is outside the 4 vertices"},
        {"texture index far past the end", Encode(bad_texcoord),
         "face 0 corner 1: texture coordinate index 4294967295 is outside the 5"},
        {"faces but no texture coordinates", Encode(no_texcoords),
         "texture coordinate index 4 is outside the 0"},
        {"more triangles than one mesh may have", too_many, "mesh of 1000001 triangles"},
    };
    // In the all-maximum case, 4294967295 positions alone would need twelve times that many bytes,
    // far beyond 32 bits. The case passes only if the reader still refuses such counts.
    for (const Case& c : cases) {
        ClearDiagnostics();
        MeshData mesh;
        // A refusal must both return false and leave every array of the mesh empty, so a caller
        // never sees a partly filled mesh.
        EXPECT_FALSE(Read(c.bytes, false, mesh)) << c.name;
        EXPECT_TRUE(mesh.positions.empty() && mesh.faces.empty() && mesh.texcoords.empty()) << c.name;
        ASSERT_EQ(Diagnostics().size(), 1u) << c.name;
        EXPECT_EQ(Diagnostics()[0].entry, kEntry) << c.name;
        EXPECT_NE(Diagnostics()[0].message.find(c.warning), std::string::npos)
            << c.name << ": " << Diagnostics()[0].message;
    }
}

TEST(ReadMeshFile, AcceptsEmptyMeshesAndIgnoresTrailingBytesWithAWarning) {
    // An empty entry and a header of zero counts both succeed silently with no faces. Four extra
    // bytes after a full Quad still give its two faces, plus one warning.
    struct Case {
        const char* name;
        std::string bytes;
        size_t faces;
        size_t warnings;
    } cases[] = {
        {"empty entry (a missing entry reads as empty)", "", 0, 0},
        {"all counts zero", std::string(12, '\0'), 0, 0},
        {"bytes after the mesh", Encode(Quad()) + "junk", 2, 1},
    };
    for (const Case& c : cases) {
        ClearDiagnostics();
        MeshData mesh;
        EXPECT_TRUE(Read(c.bytes, false, mesh)) << c.name;
        EXPECT_EQ(mesh.faces.size(), c.faces) << c.name;
        EXPECT_EQ(Diagnostics().size(), c.warnings) << c.name;
    }
    // Diagnostics are cleared at the start of each pass, so index 0 here is the warning from the
    // last case, the only case that produces one.
    EXPECT_NE(Diagnostics()[0].message.find("4 bytes after the mesh"), std::string::npos);
}

// Eight points at assorted distances from the origin, none on an axis.
TestMesh Cloud() {
    // Vertex i sits at (0.3k, -0.7 + 0.1k, 1.5 - 0.4k) with k = i + 1; for example, vertex 0 is at
    // (0.3, -0.6, 1.1). No vertex is at the origin, so each has a length to keep and can visibly
    // move. Vertices 4 to 6 are used by no face, yet they are noised too.
    TestMesh m;
    for (int i = 0; i < 8; ++i) {
        const float k = static_cast<float>(i + 1);
        m.positions.push_back({0.3f * k, -0.7f + 0.1f * k, 1.5f - 0.4f * k});
    }
    m.texcoords = {{0.25f, 0.75f}};
    m.faces = {{{0, 1, 2}, {0, 0, 0}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}},
               {{2, 3, 7}, {0, 0, 0}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}}};
    return m;
}

TEST(ReadMeshFile, NoiseTurnsEachVertexAboutARandomAxisKeepingItsDistance) {
    const TestMesh cloud = Cloud();
    const std::string bytes = Encode(cloud);
    MeshData plain;
    ASSERT_TRUE(Read(bytes, false, plain));

    // The generator is global, so the test seeds it, reads with noise, reseeds with the same value
    // and redraws by hand. Nothing may draw from the generator between a seed and the read that
    // follows it.
    SeedRandom(20261211);
    MeshData noised;
    ASSERT_TRUE(Read(bytes, true, noised));
    const uint32_t state_after = RandomState();

    // The same turns by hand: per vertex, in vertex order, axis x, y, z and then the angle.
    SeedRandom(20261211);
    for (size_t i = 0; i < cloud.positions.size(); ++i) {
        // Per vertex, each axis component is RandomUnit scaled by 20 and shifted by -10, and the
        // angle is RandomUnit times 2.6 degrees, drawn in exactly this order. The axis is
        // normalised before the turn.
        const float ax = static_cast<float>(20.0 * RandomUnit() - 10.0);
        const float ay = static_cast<float>(20.0 * RandomUnit() - 10.0);
        const float az = static_cast<float>(20.0 * RandomUnit() - 10.0);
        const float degrees = static_cast<float>(RandomUnit() * 2.6);
        Vec3 want = cloud.positions[i];
        RotateAboutAxis(want, Normalize(Vec3(ax, ay, az)), degrees);

        const Vec3& got = noised.positions[i];
        EXPECT_NEAR(got.x, want.x, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(got.y, want.y, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(got.z, want.z, 1e-6f) << "vertex " << i;
        const Vec3& before = cloud.positions[i];
        // A turn about an axis through the origin keeps the distance to the origin, so lengths are
        // compared with a tolerance of 1e-5 relative to the original length.
        EXPECT_NEAR(Length(got), Length(before), 1e-5f * Length(before)) << "vertex " << i;
        EXPECT_GT(Length(got - before), 0.0f) << "vertex " << i << " did not move";
    }
    // After replaying 8 × 4 = 32 draws, the generator must be in the same state the reader left it
    // in.
    EXPECT_EQ(state_after, RandomState()) << "exactly four draws per vertex";

    // Texture coordinates, normals and indices are untouched.
    ASSERT_EQ(noised.faces.size(), plain.faces.size());
    // Noise touches only positions, so indices, normals and the texture pool must equal the plain
    // read bit for bit.
    for (size_t f = 0; f < plain.faces.size(); ++f) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(noised.faces[f].vertex[c], plain.faces[f].vertex[c]);
            EXPECT_EQ(noised.faces[f].texcoord[c], plain.faces[f].texcoord[c]);
            EXPECT_EQ(noised.faces[f].normal[c].x, plain.faces[f].normal[c].x);
            EXPECT_EQ(noised.faces[f].normal[c].y, plain.faces[f].normal[c].y);
            EXPECT_EQ(noised.faces[f].normal[c].z, plain.faces[f].normal[c].z);
        }
    }
    EXPECT_EQ(noised.texcoords[0].u, 0.25f);
    EXPECT_EQ(noised.texcoords[0].v, 0.75f);
}

TEST(ReadMeshFile, DrawsFromTheGeneratorOnlyForNoisedPositions) {
    const std::string bytes = Encode(Cloud());
    struct Case {
        const char* name;
        std::string bytes;
        bool noise;
        int draws;
    } cases[] = {
        {"noise off", bytes, false, 0},
        {"noise on, 8 vertices", bytes, true, 32},
        {"noise on, empty entry", "", true, 0},
        {"noise on, counts beyond the entry", bytes.substr(0, bytes.size() - 4), true, 0},
    };
    // The state after each read is compared with the same seed advanced by the expected number of
    // raw RandomDraw calls, so 32 draws match the four RandomUnit calls per vertex from the
    // previous test. The truncated case drops 4 of Cloud's 236 bytes, so the read is refused
    // before any draw is made.
    for (const Case& c : cases) {
        SeedRandom(7);
        MeshData mesh;
        Read(c.bytes, c.noise, mesh);
        const uint32_t after = RandomState();
        SeedRandom(7);
        for (int i = 0; i < c.draws; ++i) RandomDraw();
        EXPECT_EQ(after, RandomState()) << c.name;
    }
}

// With no current context OpenGL hands out no list ids (glGenLists gives 0), the same answer
// as a context that has run out of them.
TEST(GeometryWithoutListIds, LeavesHoldersAndEffectListsUnchanged) {
    { platform::HeadlessGL gone(8, 8); }  // whatever was current, nothing is now
    // Two warnings are expected from two loader calls, so any earlier entries must be cleared
    // first.
    ClearDiagnostics();
    GeometryHolder holder;
    // The preset ids 42, 11, 12 and 13 are sentinels: when no list id can be had, the loaders must
    // leave each one unchanged, yet still consume and close the entry and report the problem.
    holder.list = 42;
    MemFile file;
    Fill(file, Encode(Quad()));
    LoadGeometry(holder, file, false);
    EXPECT_EQ(holder.list, 42u);
    EXPECT_EQ(file.size(), 0u) << "the entry is closed";

    SphereEffectLists lists;
    lists.atmosphere = 11;
    lists.scatter = 12;
    lists.ring = 13;
    // The same MemFile is filled again because LoadGeometry closed it.
    Fill(file, Encode(Quad()));
    BuildSphereEffectLists(lists, file);
    EXPECT_EQ(lists.atmosphere, 11u);
    EXPECT_EQ(lists.scatter, 12u);
    EXPECT_EQ(lists.ring, 13u);

    // One warning is expected from each loader, each naming the entry it was given.
    ASSERT_EQ(Diagnostics().size(), 2u);
    for (const Diagnostic& d : Diagnostics()) {
        EXPECT_EQ(d.entry, kEntry);
        EXPECT_NE(d.message.find("no display list left"), std::string::npos) << d.message;
    }
}

// ---- Display lists (headless OpenGL) -------------------------------------------------------

// One corner as OpenGL fed it back: position mapped back to object space, colour, texture.
struct FedCorner {
    // position holds the object-space coordinates recovered by Capture, rgba is the colour OpenGL
    // fed back (after lighting, and clamped to 0..1 as the shell tests rely on), and s, t are the
    // first two texture coordinates.
    Vec3 position;
    float rgba[4];
    float s, t;
};
using Polygons = std::vector<std::vector<FedCorner>>;

// The viewport edge in pixels. With glOrtho(-2, 2), each object unit spans 16 pixels, so the
// square -1..1 covers pixels 16 to 48.
constexpr int kSize = 64;

// gtest builds a new fixture for every test, so each test gets its own kSize by kSize context, and
// display lists, lighting and current values never carry from one test to the next.
class GeometryGL : public ::testing::Test {
protected:
    // The identity modelview makes object space equal eye space, and the -2..2 box on every axis
    // holds all the test geometry. Lighting is off, so fed-back colour is the current colour
    // (0.25, 0.5, 0.75, 1), a marker that later tests look for.
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        ClearDiagnostics();
    }

    // Everything the list draws, captured with feedback mode instead of rasterised.
    static Polygons Capture(GLuint list) {
        // 65536 floats. Each triangle needs a token, a count and 12 floats per corner, 38 in all,
        // so the 160-triangle ring uses 6080.
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glCallList(list);
        // Leaving feedback mode returns the number of floats written, or a negative value on
        // overflow; a negative count also skips the parse loop below.
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer overflow";
        Polygons out;
        for (GLint i = 0; i < used;) {
            EXPECT_EQ(buffer[i], static_cast<GLfloat>(GL_POLYGON_TOKEN)) << "only polygons expected";
            // Any other token has a different layout, and walking past it would misread every
            // count after it, so parsing stops at the first one.
            if (buffer[i] != static_cast<GLfloat>(GL_POLYGON_TOKEN)) break;
            const int n = static_cast<int>(buffer[i + 1]);
            i += 2;
            std::vector<FedCorner> poly;
            // GL_4D_COLOR_TEXTURE gives each vertex x, y, z, w, then r, g, b, a, then s, t, r, q,
            // which is 12 floats.
            for (int k = 0; k < n; ++k, i += 12) {
                // Worked through: x = 1 lands at window x 48, and 48 × 4 / 64 - 2 gives 1 back.
                // With the default 0..1 depth range, depth is 0.5 - z / 4, so z = 0.25 arrives as
                // 0.4375 and 2 - 4 × 0.4375 returns 0.25.
                const GLfloat* v = &buffer[i];
                // Window coordinates back to object space under glOrtho(-2, 2, ...) on 64 pixels.
                FedCorner c{{v[0] * 4.0f / kSize - 2.0f, v[1] * 4.0f / kSize - 2.0f, 2.0f - 4.0f * v[2]},
                            {v[4], v[5], v[6], v[7]},
                            v[8],
                            v[9]};
                poly.push_back(c);
            }
            out.push_back(poly);
        }
        return out;
    }

    // Joins the polygons into one corner list in the order they were emitted, which lines up with
    // CornersOf as long as every polygon is a triangle.
    static std::vector<FedCorner> Flatten(const Polygons& polys) {
        std::vector<FedCorner> out;
        for (const auto& p : polys) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    // Diffuse lighting from one direction with nothing else, so a corner's red is n . dir.
    static void LightFrom(const Vec3& dir) {
        // A directional light (w = 0) with only white diffuse light and a white diffuse material,
        // so a lit corner's red is max(0, n · dir). Lighting stays enabled for the rest of the
        // calling test.
        const GLfloat zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1};
        const GLfloat position[4] = {dir.x, dir.y, dir.z, 0};
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
        glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
    }

    // Returns the holder's list id after loading, so callers get the new id in one step; the
    // MemFile lives only for the duration of the call.
    static GLuint LoadBytes(GeometryHolder& holder, const std::string& bytes, bool noise,
                            const char* name = kEntry) {
        MemFile file;
        Fill(file, bytes, name);
        LoadGeometry(holder, file, noise);
        return holder.list;
    }

    // Constructed before SetUp runs; SetUp asserts that construction succeeded before issuing any
    // OpenGL call.
    platform::HeadlessGL gl_{kSize, kSize};
};

TEST_F(GeometryGL, MeshListEmitsEveryCornerInFileOrder) {
    const TestMesh quad = Quad();
    GeometryHolder holder;
    const GLuint list = LoadBytes(holder, Encode(quad), false);
    // A non-zero id that glIsList recognises means a real list was compiled.
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));

    const Polygons polys = Capture(list);
    ASSERT_EQ(polys.size(), 2u);
    const std::vector<FedCorner> got = Flatten(polys);
    const std::vector<ExpectedCorner> want = CornersOf(quad);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].position.x, want[i].position.x, 1e-5f) << "corner " << i;
        EXPECT_NEAR(got[i].position.y, want[i].position.y, 1e-5f) << "corner " << i;
        EXPECT_NEAR(got[i].position.z, want[i].position.z, 1e-5f) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].s, want[i].texcoord.u) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].t, want[i].texcoord.v) << "corner " << i;
        // The list sets no colour: the caller's colour comes through.
        EXPECT_FLOAT_EQ(got[i].rgba[0], 0.25f) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].rgba[2], 0.75f) << "corner " << i;
    }

    // Normals, seen through lighting from each axis in turn.
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // With Quad's unit, non-negative normals, red equals one normal component per axis; for
    // example, corner 0 lit from +x gives 0.48.
    for (const Vec3& axis : axes) {
        LightFrom(axis);
        const std::vector<FedCorner> lit = Flatten(Capture(list));
        ASSERT_EQ(lit.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(lit[i].rgba[0], Dot(want[i].normal, axis), 1e-3f)
                << "corner " << i << " axis " << axis.x << axis.y << axis.z;
        }
    }
}

TEST_F(GeometryGL, MeshListChangesNoCurrentStateButNormalAndTexture) {
    GeometryHolder holder;
    const GLuint list = LoadBytes(holder, Encode(Quad()), false);
    glMatrixMode(GL_MODELVIEW);
    // Only the current normal and texture coordinate may differ after the call; the colour, matrix
    // mode, lighting switch and error flag must be as SetUp left them.
    glCallList(list);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl_.Finish();
}

// What a list leaves as the current values, after a marker state set before it.
struct CurrentValues {
    // The current normal, texture coordinate (s, t, r, q) and colour as glGetFloatv reports them
    // after the list has run.
    GLfloat normal[3], texCoord[4], colour[4];
};
// Sets a marker colour, normal (0.1, 0.2, 0.3) and texture coordinate (0.7, 0.9) before the call,
// so any value the list does not set reads back as the marker.
CurrentValues CallAndRead(GLuint list) {
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glNormal3f(0.1f, 0.2f, 0.3f);
    glTexCoord2f(0.7f, 0.9f);
    glCallList(list);
    CurrentValues v{};
    glGetFloatv(GL_CURRENT_NORMAL, v.normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, v.texCoord);
    glGetFloatv(GL_CURRENT_COLOR, v.colour);
    return v;
}

// A Draw that leaves a list out replays its summary instead: the summary must hold every
// vertex within its radius and name exactly the current values the list leaves.
TEST_F(GeometryGL, ListSummariesMatchWhatTheListsLeaveBehind) {
    // The effect lists are built from the same Quad bytes as the mesh, so the shells share the
    // mesh's radius.
    const std::string bytes = Encode(Quad());
    GeometryHolder mesh;
    LoadBytes(mesh, bytes, false);
    SphereEffectLists effects;
    MemFile file;
    Fill(file, bytes);
    BuildSphereEffectLists(effects, file);
    // The radius is the largest corner distance: (1, -1, -0.5) and (-1, 1, 0.5) both give sqrt(1 +
    // 1 + 0.25) = 1.5, beyond (-1, -1, 0.25) at sqrt(2.0625) and (1, 1, 0) at sqrt(2).
    const float farthest = std::sqrt(2.0f + 0.25f);  // corner (1, -1, -0.5)

    struct Case {
        const char* name;
        GLuint list;
        ListSummary summary;
        bool colour, normal;
    } cases[] = {
        {"mesh", mesh.list, mesh.summary, false, true},
        {"atmosphere", effects.atmosphere, effects.atmosphereSummary, true, true},
        {"scatter", effects.scatter, effects.scatterSummary, true, true},
        {"ring", effects.ring, effects.ringSummary, false, false},
    };
    // The ring ignores the mesh and has outer radius 1, hence its separate expected radius. The
    // mesh sets no colour, and the ring sets neither colour nor normal, so each must leave the
    // marker in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListSummary& sum = c.summary;
        ASSERT_TRUE(sum.known);
        EXPECT_EQ(sum.setsColour, c.colour);
        EXPECT_EQ(sum.setsNormal, c.normal);
        EXPECT_TRUE(sum.setsTexCoord);
        EXPECT_NEAR(sum.radius, c.list == effects.ring ? 1.0f : farthest, 1e-5f);

        const CurrentValues v = CallAndRead(c.list);
        const float* normal = sum.setsNormal ? &sum.normal.x : nullptr;
        const float marker_normal[3] = {0.1f, 0.2f, 0.3f};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(v.normal[i], normal ? normal[i] : marker_normal[i]) << i;
        }
        // Every list sets a texture coordinate, so the summary's value is compared without a
        // condition.
        EXPECT_FLOAT_EQ(v.texCoord[0], sum.texCoord.u);
        EXPECT_FLOAT_EQ(v.texCoord[1], sum.texCoord.v);
        const float marker_colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v.colour[i], sum.setsColour ? sum.colour[i] : marker_colour[i]) << i;
        }
    }
}

TEST_F(GeometryGL, MeshListDrawsWhereItsTrianglesAre) {
    // One triangle over the lower-left half of the square -1..1 (pixels 16..48 of 64).
    TestMesh m;
    // Under the fixture's projection these corners become pixels (16, 16), (48, 16) and (16, 48),
    // so the covered pixels are those inside the square whose x + y is below 64.
    m.positions = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}};
    m.texcoords = {{0, 0}};
    m.faces = {{{0, 1, 2}, {0, 0, 0}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}};
    GeometryHolder holder;
    LoadBytes(holder, Encode(m), false);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The colour is white and lighting is off, so a covered pixel reads red 255 and an uncovered
    // one keeps the cleared 0.
    glColor3f(1, 1, 1);
    glCallList(holder.list);
    gl_.Finish();
    const std::vector<uint8_t> pixels = gl_.ReadColor();
    // Rows are indexed from the top, 4 bytes per pixel with red first, so a y counted upward flips
    // to row kSize - 1 - y_up.
    auto red = [&](int x, int y_up) { return pixels[((kSize - 1 - y_up) * kSize + x) * 4]; };
    struct Probe {
        int x, y;
        bool lit;
    } probes[] = {{20, 20, true}, {40, 20, true}, {20, 40, true}, {44, 44, false}, {8, 8, false},
                  {56, 20, false}};
    // (20, 20), (40, 20) and (20, 40) have x + y below 64 and are inside. (44, 44) is past the
    // diagonal, (8, 8) is outside the square, and (56, 20) is right of pixel 48.
    for (const Probe& p : probes) EXPECT_EQ(red(p.x, p.y), p.lit ? 255 : 0) << p.x << "," << p.y;
}

TEST_F(GeometryGL, EmptyOrRefusedMeshGivesAListThatDrawsNothing) {
    const std::string good = Encode(Quad());
    struct Case {
        const char* name;
        std::string bytes;
        size_t warnings;
    } cases[] = {
        {"empty entry", "", 0},
        {"all counts zero", std::string(12, '\0'), 0},
        {"truncated", good.substr(0, 100), 1},
        {"vertex index out of range", Patched(good, 12 + 48, 99), 1},
    };
    // Offset 12 + 48 is face 0's first vertex index, patched to 99. A cut at 100 bytes falls
    // inside the texture index section, which spans bytes 84 to 108. Even an empty or refused mesh
    // must get a real list that draws nothing, and its warning must name the entry that was passed
    // in.
    for (const Case& c : cases) {
        ClearDiagnostics();
        GeometryHolder holder;
        const GLuint list = LoadBytes(holder, c.bytes, false, "meshes\\broken.dat");
        ASSERT_NE(list, 0u) << c.name;
        EXPECT_TRUE(glIsList(list)) << c.name;
        EXPECT_TRUE(Capture(list).empty()) << c.name;
        ASSERT_EQ(Diagnostics().size(), c.warnings) << c.name;
        if (c.warnings) {
            EXPECT_EQ(Diagnostics()[0].entry, "meshes\\broken.dat") << c.name;
        }
    }
}

TEST_F(GeometryGL, NoiseMakesEveryLoadDifferentButKeepsSharedVerticesTogether) {
    const std::string bytes = Encode(Quad());
    GeometryHolder a, b, c, d;
    // Plain loads are deterministic. Noised loads draw from the global generator each time without
    // reseeding, so the two noised lists should differ.
    const std::vector<FedCorner> plain1 = Flatten(Capture(LoadBytes(a, bytes, false)));
    const std::vector<FedCorner> plain2 = Flatten(Capture(LoadBytes(b, bytes, false)));
    const std::vector<FedCorner> noised1 = Flatten(Capture(LoadBytes(c, bytes, true)));
    const std::vector<FedCorner> noised2 = Flatten(Capture(LoadBytes(d, bytes, true)));
    ASSERT_EQ(plain1.size(), 6u);
    ASSERT_EQ(noised1.size(), 6u);
    ASSERT_EQ(noised2.size(), 6u);
    bool noised_differ = false;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(plain1[i].position.x, plain2[i].position.x);
        EXPECT_EQ(plain1[i].position.y, plain2[i].position.y);
        EXPECT_EQ(plain1[i].position.z, plain2[i].position.z);
        noised_differ = noised_differ || noised1[i].position.x != noised2[i].position.x ||
                        noised1[i].position.y != noised2[i].position.y;
    }
    EXPECT_TRUE(noised_differ);
    // Corners 0 and 3 are vertex 0, corners 2 and 4 vertex 2: they moved together.
    for (const auto& pair : {std::pair<int, int>{0, 3}, {2, 4}}) {
        // Exact equality is required here: corners that share a vertex must carry the same moved
        // position, not separately jittered copies.
        EXPECT_EQ(noised1[pair.first].position.x, noised1[pair.second].position.x);
        EXPECT_EQ(noised1[pair.first].position.y, noised1[pair.second].position.y);
        EXPECT_EQ(noised1[pair.first].position.z, noised1[pair.second].position.z);
    }
}

TEST_F(GeometryGL, NewCurrentGeometryLeavesTheListsAlreadyTaken) {
    TestMesh other = Quad();
    other.faces.pop_back();
    GeometryHolder current;
    // Loading into a holder that already has a list takes a new id and leaves the old list alive:
    // the first still draws Quad's two triangles, the second the one-face mesh.
    const GLuint first = LoadBytes(current, Encode(Quad()), false, "meshes\\a.dat");
    const GLuint second = LoadBytes(current, Encode(other), false, "meshes\\b.dat");
    EXPECT_NE(first, second);
    EXPECT_EQ(current.list, second);
    EXPECT_EQ(Capture(first).size(), 2u);
    EXPECT_EQ(Capture(second).size(), 1u);
}

TEST_F(GeometryGL, ShellsBakeAnAlphaFromEachCornersStoredX) {
    // The corner x values -0.5, -0.9, 0, 0.5 and 1 test both sides of the clamps; at x = 1 the
    // atmosphere formula gives 2.4 and the scatter formula 3.2, and both are drawn as 1.
    TestMesh m;
    m.positions = {{-0.5f, 0.3f, 0.1f}, {-0.9f, -0.2f, 0.0f}, {0.0f, 0.9f, -0.3f},
                   {0.5f, -0.6f, 0.2f}, {1.0f, 0.0f, 0.0f}};
    m.texcoords = {{0.1f, 0.2f}, {0.3f, 0.4f}};
    m.faces = {{{0, 1, 2}, {0, 1, 0}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
               {{3, 4, 0}, {1, 1, 0}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}};
    MemFile file;
    Fill(file, Encode(m));
    SphereEffectLists lists;
    BuildSphereEffectLists(lists, file);
    ASSERT_NE(lists.atmosphere, 0u);
    ASSERT_NE(lists.scatter, 0u);
    EXPECT_NE(lists.atmosphere, lists.scatter);

    // Feedback reports colours clamped to 0..1, so the expected alphas are clamped the same way.
    auto clamp01 = [](float a) { return a < 0 ? 0.0f : a > 1 ? 1.0f : a; };
    const std::vector<ExpectedCorner> want = CornersOf(m);
    const std::vector<FedCorner> atmosphere = Flatten(Capture(lists.atmosphere));
    const std::vector<FedCorner> scatter = Flatten(Capture(lists.scatter));
    ASSERT_EQ(atmosphere.size(), want.size());
    ASSERT_EQ(scatter.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const float x = want[i].position.x;
        // x = -0.5: 0.15 / 0.8; x = -0.9: 1.83 / 0.16; x = 0: -0.6 / 1.6; x = 0.5: 0.15 / 2.4.
        EXPECT_NEAR(atmosphere[i].rgba[3], clamp01(3 * x * x - 0.6f), 1e-4f) << "x = " << x;
        EXPECT_NEAR(scatter[i].rgba[3], clamp01(1.6f * x + 1.6f), 1e-4f) << "x = " << x;
        // Shell colour is white with only alpha varying; positions and texture coordinates pass
        // through from the mesh unchanged.
        for (const FedCorner* c : {&atmosphere[i], &scatter[i]}) {
            EXPECT_FLOAT_EQ(c->rgba[0], 1.0f);
            EXPECT_FLOAT_EQ(c->rgba[1], 1.0f);
            EXPECT_FLOAT_EQ(c->rgba[2], 1.0f);
            EXPECT_NEAR(c->position.x, want[i].position.x, 1e-5f);
            EXPECT_NEAR(c->position.y, want[i].position.y, 1e-5f);
            EXPECT_NEAR(c->position.z, want[i].position.z, 1e-5f);
            EXPECT_FLOAT_EQ(c->s, want[i].texcoord.u);
            EXPECT_FLOAT_EQ(c->t, want[i].texcoord.v);
        }
    }
}

TEST_F(GeometryGL, ShellAlphasAreBakedUnclamped) {
    // The drawn colour is clamped to 0..1, but the value in the list is the formula's own: the
    // current colour after a shell is its last corner's, here at x = 0.
    TestMesh m;
    // Corners are emitted as vertices 0, 1, 2, so vertex 2 at x = 0 sets the last colour: the
    // atmosphere gives 3 × 0 - 0.6 = -0.6 and the scatter 1.6 × 0 + 1.6 = 1.6, both outside 0..1.
    m.positions = {{1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    m.texcoords = {{0.0f, 0.0f}};
    m.faces = {{{0, 1, 2}, {0, 0, 0}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}};
    MemFile file;
    Fill(file, Encode(m));
    SphereEffectLists lists;
    BuildSphereEffectLists(lists, file);
    struct Case {
        GLuint list;
        float alpha;
    } cases[] = {{lists.atmosphere, -0.6f}, {lists.scatter, 1.6f}};
    for (const Case& c : cases) {
        // The list is called in render mode, not captured, so the current colour keeps the raw
        // value the list left.
        glCallList(c.list);
        GLfloat color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        EXPECT_FLOAT_EQ(color[3], c.alpha);
    }
}

TEST_F(GeometryGL, RingIsAClosedStripFromRadius06To1) {
    MemFile file;
    // An empty entry is enough, because the ring is generated rather than read from the mesh.
    Fill(file, "");
    SphereEffectLists lists;
    BuildSphereEffectLists(lists, file);
    ASSERT_NE(lists.ring, 0u);
    EXPECT_NE(lists.ring, lists.atmosphere);
    EXPECT_NE(lists.ring, lists.scatter);

    const Polygons polys = Capture(lists.ring);
    ASSERT_EQ(polys.size(), 160u) << "81 vertex pairs make 160 strip triangles";
    // A strip of 81 inner and outer pairs is 162 vertices and 160 triangles, one segment per 1/80
    // of a turn, with the first and last pairs both on the +x axis.
    constexpr float kTwoPi = 6.2831853f;
    for (const FedCorner& c : Flatten(polys)) {
        const float r = std::hypot(c.position.x, c.position.y);
        EXPECT_NEAR(c.position.z, 0.0f, 1e-5f);
        // t runs outward: 0 on the inner edge, 1 on the outer.
        EXPECT_NEAR(r, c.t == 0.0f ? 0.6f : 1.0f, 1e-4f) << "t " << c.t;
        EXPECT_TRUE(c.t == 0.0f || c.t == 1.0f);
        // s runs once around: s = angle / 2 pi, with s = 1 back at angle 0.
        float angle = std::atan2(c.position.y, c.position.x);
        // atan2 returns angles in -pi..pi, so negative angles are moved up a full turn. A corner
        // on the +x axis with s above 0.5 belongs to the closing pair, so its angle 0 becomes 2 pi
        // and s = 1 is expected.
        if (angle < -1e-3f || (c.s > 0.5f && angle < 1e-3f)) angle += kTwoPi;
        EXPECT_NEAR(c.s, angle / kTwoPi, 1e-4f);
    }

    // The first and the last triangle both sit on the +x axis: s = 0 there, then s = 1.
    auto has = [](const std::vector<FedCorner>& poly, float x, float s) {
        for (const FedCorner& c : poly) {
            if (std::fabs(c.position.x - x) < 1e-4f && std::fabs(c.position.y) < 1e-4f && c.s == s)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has(polys.front(), 0.6f, 0.0f));
    EXPECT_TRUE(has(polys.front(), 1.0f, 0.0f));
    EXPECT_TRUE(has(polys.back(), 0.6f, 1.0f));
    EXPECT_TRUE(has(polys.back(), 1.0f, 1.0f));

    // No colour, no normal.
    glNormal3f(0.0f, 1.0f, 0.0f);
    glCallList(lists.ring);
    GLfloat color[4], normal[3];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    // 0.25 is SetUp's red and 1 is the normal set just before the call, so the ring overwrote
    // neither.
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(normal[1], 1.0f);
}

TEST_F(GeometryGL, BuiltinGeometryWithoutAnArchiveLoadsEmptyListsAndSaysWhy) {
    // With no archive at this path every mesh entry reads as empty, so all mesh-based lists come
    // out empty, yet each must still be a distinct real list.
    SetArchivePath("/nonexistent/orvello/data.sdd");
    BuiltinGeometry geometry;
    LoadBuiltinGeometry(geometry);
    const GLuint lists[] = {geometry.env.list,          geometry.sphere.list,
                            geometry.noisedSphere.list, geometry.effects.atmosphere,
                            geometry.effects.scatter,   geometry.effects.ring};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NE(lists[i], 0u) << i;
        EXPECT_TRUE(glIsList(lists[i])) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(lists[i], lists[j]) << i << " " << j;
    }
    // The first five lists depend on mesh entries, while the ring is built without one.
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(Capture(lists[i]).empty()) << i;
    EXPECT_EQ(Capture(geometry.effects.ring).size(), 160u) << "the ring needs no mesh";

    std::vector<std::string> entries;
    for (const Diagnostic& d : Diagnostics()) entries.push_back(d.entry);
    // Expected: env.dat named once and then sphere.dat three times, in that order, with no warning
    // from the ring.
    const std::vector<std::string> want = {"meshes\\env.dat", "meshes\\sphere.dat",
                                           "meshes\\sphere.dat", "meshes\\sphere.dat"};
    EXPECT_EQ(entries, want);
}

// Each SceneResources value owns its geometry: every kind of list comes from the mesh it names,
// and loading into one value leaves another as it was.
TEST_F(GeometryGL, SceneResourcesKeepTheirOwnGeometry) {
    // The archive holds env with one face, sphere with Quad's two faces and three with a repeated
    // first face, so the polygon count of each list shows which entry built it.
    TestMesh one = Quad();
    one.faces.pop_back();
    TestMesh three = Quad();
    three.faces.push_back(three.faces[0]);
    test::ScopedTestArchive archive({{"meshes\\env.dat", Encode(one)},
                                     {"meshes\\sphere.dat", Encode(Quad())},
                                     {"meshes\\three.dat", Encode(three)}});
    SceneResources loaded, other;
    loaded.LoadBuiltinGeometry();
    loaded.LoadCurrentGeometry("meshes\\three.dat");
    EXPECT_TRUE(Diagnostics().empty());

    struct Case {
        GeometryList which;
        size_t polygons;
    } cases[] = {{GeometryList::kEnv, 1},          {GeometryList::kSphere, 2},
                 {GeometryList::kNoisedSphere, 2}, {GeometryList::kCurrent, 3},
                 {GeometryList::kAtmosphere, 2},   {GeometryList::kScatter, 2},
                 {GeometryList::kRing, 160}};
    std::set<GLuint> lists;
    // Every kind must have its own non-zero id, draw its expected polygon count, and still be 0 in
    // the untouched other value.
    for (const Case& c : cases) {
        const GLuint list = loaded.GeometryListId(c.which);
        const int kind = static_cast<int>(c.which);
        EXPECT_NE(list, 0u) << kind;
        EXPECT_TRUE(lists.insert(list).second) << kind << " has a list of its own";
        EXPECT_EQ(Capture(list).size(), c.polygons) << kind;
        EXPECT_EQ(other.GeometryListId(c.which), 0u) << kind;
    }

    // The sphere and its noised copy, and the two shells, tell apart by what they emit: the
    // first corner lies at x = -1, where the atmosphere's alpha is 2.4 and the scatter's 0.
    const std::vector<FedCorner> plain =
        Flatten(Capture(loaded.GeometryListId(GeometryList::kSphere)));
    const std::vector<FedCorner> noised =
        Flatten(Capture(loaded.GeometryListId(GeometryList::kNoisedSphere)));
    const std::vector<ExpectedCorner> want = CornersOf(Quad());
    ASSERT_EQ(plain.size(), want.size());
    ASSERT_EQ(noised.size(), want.size());
    bool moved = false;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(plain[i].position.x, want[i].position.x, 1e-5f) << i;
        EXPECT_NEAR(plain[i].position.y, want[i].position.y, 1e-5f) << i;
        moved = moved || std::fabs(noised[i].position.x - want[i].position.x) > 1e-5f ||
                std::fabs(noised[i].position.y - want[i].position.y) > 1e-5f;
    }
    EXPECT_TRUE(moved) << "the noised sphere is jittered";
    // Feedback clamps the atmosphere's 2.4 to 1, hence the expected 1.0.
    EXPECT_FLOAT_EQ(Flatten(Capture(loaded.GeometryListId(GeometryList::kAtmosphere)))[0].rgba[3],
                    1.0f);
    EXPECT_FLOAT_EQ(Flatten(Capture(loaded.GeometryListId(GeometryList::kScatter)))[0].rgba[3],
                    0.0f);

    // A "geometry" line in another scene takes a list of its own.
    const GLuint current = loaded.GeometryListId(GeometryList::kCurrent);
    // Loading current geometry into other gives it its own list without changing loaded's current
    // list and without loading other's built-in lists.
    other.LoadCurrentGeometry("meshes\\env.dat");
    EXPECT_NE(other.GeometryListId(GeometryList::kCurrent), 0u);
    EXPECT_NE(other.GeometryListId(GeometryList::kCurrent), current);
    EXPECT_EQ(loaded.GeometryListId(GeometryList::kCurrent), current);
    EXPECT_EQ(other.GeometryListId(GeometryList::kSphere), 0u);

    // Moving the value moves its geometry with it.
    const SceneResources kept = std::move(loaded);
    // The moved-to value reports the same current id that loaded had.
    EXPECT_EQ(kept.GeometryListId(GeometryList::kCurrent), current);
}

}  // namespace
}  // namespace orv
