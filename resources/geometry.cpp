#include "resources/geometry.h"

#include <algorithm>
#include <string>

#include "core/diagnostics.h"
#include "core/math3d.h"
#include "resources/load_limits.h"
#include "resources/mesh_file.h"

namespace orv {
namespace {

constexpr const char* kEnvMesh = "meshes\\env.dat";
constexpr const char* kSphereMesh = "meshes\\sphere.dat";

constexpr int kRingSegments = 80;
constexpr float kRingInner = 0.6f;
constexpr float kRingOuter = 1.0f;

// Opens a mesh entry. A missing one reads on as an empty file (a list that draws nothing),
// but the scene author should hear about it.
void OpenMesh(MemFile& file, const char* entry_name) {
    if (!file.Open(entry_name)) {
        Warn(entry_name ? entry_name : "", 0,
             "mesh entry missing or unreadable; its geometry draws nothing");
    }
}

// One block of `mode` compiled into `list`, then glFinish so loading cost lands here.
template <class Body>
ListSummary CompileList(GLuint list, GLenum mode, Body&& body) {
    glNewList(list, GL_COMPILE);
    glBegin(mode);
    const ListSummary summary = body();
    glEnd();
    glEndList();
    glFinish();
    return summary;
}

// Notes one vertex: how far it lies from the origin and, for those the list sends, its
// normal and texture coordinate (the current ones once the list has run).
void NoteVertex(ListSummary& summary, const Vec3& p, const Vec3* n, const TexCoord& t) {
    summary.radius = std::max(summary.radius, Length(p));
    if (n) {
        summary.setsNormal = true;
        summary.normal = *n;
    }
    summary.setsTexCoord = true;
    summary.texCoord = t;
}

ListSummary EmitMesh(const MeshData& mesh) {
    ListSummary summary;
    ForEachCorner(mesh, [&](const Vec3& n, const TexCoord& t, const Vec3& p) {
        glNormal3f(n.x, n.y, n.z);
        glTexCoord2f(t.u, t.v);
        glVertex3f(p.x, p.y, p.z);
        NoteVertex(summary, p, &n, t);
    });
    summary.known = true;
    return summary;
}

// The shells bake a per-corner alpha computed from the corner's x into the list, so drawing
// them costs no more than a plain mesh.
template <class Alpha>
ListSummary EmitShell(const MeshData& mesh, Alpha&& alpha) {
    ListSummary summary;
    ForEachCorner(mesh, [&](const Vec3& n, const TexCoord& t, const Vec3& p) {
        const float a = alpha(p.x);
        glColor4f(1.0f, 1.0f, 1.0f, a);
        glNormal3f(n.x, n.y, n.z);
        glTexCoord2f(t.u, t.v);
        glVertex3f(p.x, p.y, p.z);
        NoteVertex(summary, p, &n, t);
        summary.setsColour = true;
        summary.colour[3] = a;
    });
    summary.known = true;
    return summary;
}

// 81 steps around: the last pair closes the ring at 360 degrees with s = 1, so the texture
// wraps once without a seam in its coordinates. No normal: lit or not, the ring keeps the
// current one.
ListSummary EmitRing() {
    ListSummary summary;
    for (int i = 0; i <= kRingSegments; ++i) {
        const float degrees = static_cast<float>(i) * (360.0f / kRingSegments);
        const float radians = degrees / 360.0f * 2.0f * 3.1415927f;
        const float s = static_cast<float>(i) / kRingSegments;
        const float c = CosF(radians);
        const float sn = SinF(radians);
        const Vec3 inner{kRingInner * c, kRingInner * sn, 0.0f};
        const Vec3 outer{kRingOuter * c, kRingOuter * sn, 0.0f};
        glTexCoord2f(s, 0.0f);
        glVertex3f(inner.x, inner.y, inner.z);
        glTexCoord2f(s, 1.0f);
        glVertex3f(outer.x, outer.y, outer.z);
        NoteVertex(summary, inner, nullptr, TexCoord{s, 0.0f});
        NoteVertex(summary, outer, nullptr, TexCoord{s, 1.0f});
    }
    summary.known = true;
    return summary;
}

// Counts `lists` display lists of the mesh against the load's triangles; a mesh that does not
// fit is emptied (its lists draw nothing) with a warning.
void TakeTriangles(MeshData& mesh, int lists, const std::string& entry) {
    LoadBudget* budget = ActiveLoadBudget();
    if (!budget || mesh.faces.empty()) return;
    const uint64_t triangles = static_cast<uint64_t>(mesh.faces.size()) * lists;
    if (budget->TakeTriangles(triangles)) return;
    Warn(entry, 0,
         "mesh not drawn: its %llu triangles would take the scene past the %llu triangles its "
         "display lists may hold (%llu used so far)",
         static_cast<unsigned long long>(triangles),
         static_cast<unsigned long long>(budget->limits().triangles),
         static_cast<unsigned long long>(budget->trianglesUsed()));
    mesh = MeshData{};
}

}  // namespace

void LoadGeometry(GeometryHolder& holder, MemFile& file, bool noise) {
    const std::string entry = file.name();
    const GLuint list = glGenLists(1);
    if (list == 0) {
        Warn(entry, 0, "OpenGL has no display list left; the mesh is not loaded");
        file.Close();
        return;
    }
    MeshData mesh;
    ReadMeshFile(file, noise, mesh);  // a refused mesh comes back empty and compiles to nothing
    file.Close();
    TakeTriangles(mesh, 1, entry);
    holder.summary = CompileList(list, GL_TRIANGLES, [&] { return EmitMesh(mesh); });
    holder.list = list;
}

void LoadGeometry(GeometryHolder& holder, const char* entry_name, bool noise) {
    MemFile file;
    OpenMesh(file, entry_name);
    LoadGeometry(holder, file, noise);
}

void BuildSphereEffectLists(SphereEffectLists& lists, MemFile& file) {
    const std::string entry = file.name();
    const GLuint atmosphere = glGenLists(1);
    const GLuint scatter = glGenLists(1);
    if (atmosphere == 0 || scatter == 0) {
        Warn(entry, 0, "OpenGL has no display list left; the sphere's effect lists are not built");
        file.Close();
        return;
    }
    MeshData mesh;
    ReadMeshFile(file, false, mesh);
    file.Close();
    TakeTriangles(mesh, 2, entry);  // the atmosphere and the scatter shell

    lists.atmosphereSummary = CompileList(atmosphere, GL_TRIANGLES, [&] {
        return EmitShell(mesh, [](float x) { return 3.0f * x * x - 0.6f; });
    });
    lists.scatterSummary = CompileList(scatter, GL_TRIANGLES, [&] {
        return EmitShell(mesh, [](float x) { return 1.6f * x + 1.6f; });
    });
    lists.atmosphere = atmosphere;
    lists.scatter = scatter;
    mesh = MeshData{};

    const GLuint ring = glGenLists(1);
    if (ring == 0) {
        Warn(entry, 0, "OpenGL has no display list left; the ring list is not built");
        return;
    }
    lists.ringSummary = CompileList(ring, GL_TRIANGLE_STRIP, EmitRing);
    lists.ring = ring;
}

void BuildSphereEffectLists(SphereEffectLists& lists, const char* entry_name) {
    MemFile file;
    OpenMesh(file, entry_name);
    BuildSphereEffectLists(lists, file);
}

void LoadBuiltinGeometry(BuiltinGeometry& geometry) {
    LoadGeometry(geometry.env, kEnvMesh, false);
    LoadGeometry(geometry.sphere, kSphereMesh, false);
    LoadGeometry(geometry.noisedSphere, kSphereMesh, true);
    BuildSphereEffectLists(geometry.effects, kSphereMesh);
}

}  // namespace orv
