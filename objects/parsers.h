// The type parsers of the object description reader, one per kind. Each creates one object,
// reads its begin/end block through the context's reader and appends it to the context's
// target list, the store keeping it. Everything a parser reads or writes besides the object is
// in its ParseContext.
#pragma once

#include <cstdint>

#include "objects/block_reader.h"
#include "objects/object_list.h"

namespace orv {

class SceneResources;

// State shared by the parsers while one file is read; starts afresh with every file.
struct ObjectFileState {
    bool lastTextureTga = false;  // TGA flag of the last textured sphere, for the next sphere
    float flashCounter = 0.0f;    // staggers the start of successive flashing spheres
    float moonFactor = 1.0f;      // successive moons orbit ever slower
};

struct ParseContext {
    BlockReader& reader;              // the file, just after the object's type line
    ObjectFileState& state;           // of the file being read
    ObjectList& target;               // the new object goes here; "parent" names are found here
    ObjectStore& store;               // keeps the new object
    const SceneResources& resources;  // texture ids and geometry display lists
    uint32_t viewHeight;              // pixels; flare sizes are written for a 600-pixel view
    ObjectNames& names;               // finds "parent" names in `target`
};

// A begin line whose text after "begin" is ignored (the kinds without names).
inline void IgnoreBeginLine(SceneObject&, const char*) {}

void ParseSphere(ParseContext& ctx);
void ParseBillboard(ParseContext& ctx);
void ParseFlare(ParseContext& ctx);
void ParseFlame(ParseContext& ctx);
void ParseMesh(ParseContext& ctx);
void ParseParticleSystem(ParseContext& ctx);

}  // namespace orv
