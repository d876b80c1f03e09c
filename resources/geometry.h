// Solid geometry as OpenGL display lists: mesh files compiled once at load time, the built-in
// sphere and environment meshes, and the sphere's effect shells and ring. Scene objects draw
// any of them with one glCallList. Lists are never deleted: an object that took a list keeps
// drawing it for the life of the process.
//
// Everything here needs a current OpenGL context and runs on the loading thread.
#pragma once

#include "core/math3d.h"
#include "resources/gl_api.h"
#include "resources/memfile.h"
#include "resources/mesh_file.h"

namespace orv {

// What a compiled list is known to do, so that a Draw may leave the list out when it could
// show nothing and still leave the GL state as the list would: every vertex lies within
// `radius` of the model origin, and its last vertex leaves the current normal, texture
// coordinate and colour of those it sets (the shells set a colour per corner, the ring no
// normal).
struct ListSummary {
    bool known = false;  // false: nothing is known, the list must always be called
    float radius = 0.0f;
    bool setsNormal = false, setsTexCoord = false, setsColour = false;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    TexCoord texCoord;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// One display list id; 0 until a mesh file has been loaded into it.
struct GeometryHolder {
    GLuint list = 0;
    ListSummary summary;
};

// The sphere's effect lists (0 until BuildSphereEffectLists has built them).
struct SphereEffectLists {
    // Sphere triangles, each corner coloured (1, 1, 1, 3x^2 - 0.6), x the corner's stored x.
    GLuint atmosphere = 0;
    // Sphere triangles, each corner coloured (1, 1, 1, 1.6x + 1.6).
    GLuint scatter = 0;
    // A flat textured ring in the z = 0 plane, radii 0.6 to 1.0; s runs once around, t outward.
    GLuint ring = 0;
    ListSummary atmosphereSummary, scatterSummary, ringSummary;
};

// The geometry every scene has, whatever its object files say.
struct BuiltinGeometry {
    GeometryHolder env;           // "meshes\env.dat"; the sphere keyword "env"
    GeometryHolder sphere;        // "meshes\sphere.dat"; every sphere's default geometry
    GeometryHolder noisedSphere;  // "meshes\sphere.dat" with noise; sphere keyword "noised"
    SphereEffectLists effects;
};

// Reads the mesh entry and compiles it into a new display list (one GL_TRIANGLES block of
// normal, texture coordinate and vertex per corner; nothing else), stored in `holder`.
// With `noise`, positions are jittered as ReadMeshFile describes. A missing entry or a refused
// mesh gives a warning and a list that draws nothing. If OpenGL has no list id left, the holder
// is left unchanged.
void LoadGeometry(GeometryHolder& holder, const char* entry_name, bool noise);
// The same for a file that is already filled (MemFile::OpenBytes); the file is closed after.
void LoadGeometry(GeometryHolder& holder, MemFile& file, bool noise);

// Builds the atmosphere and scatter shells of `lists` from the mesh entry (no noise), then the
// ring. If OpenGL has no list ids left for the shells, nothing is built and `lists` is left
// unchanged.
void BuildSphereEffectLists(SphereEffectLists& lists, const char* entry_name);
// The same for a file that is already filled; the file is closed after.
void BuildSphereEffectLists(SphereEffectLists& lists, MemFile& file);

// Fills the env, sphere and noised sphere holders in that order, then the sphere's effect
// lists. Called once while the scene loads.
void LoadBuiltinGeometry(BuiltinGeometry& geometry);

}  // namespace orv
