// Reading object description files: a type line (the keyword of one of ObjectKinds: "sphere",
// "billboard", "flare", "mesh", "flame", "ps") hands the reading to that kind's parser, which
// reads its begin/end block from the shared object file; "geometry" lines switch the mesh
// geometry; "ENDWORLD" ends the file.
#pragma once

#include <cstdint>

#include "objects/object_kinds.h"
#include "objects/object_list.h"
#include "objects/scene_object.h"
#include "resources/memfile.h"
#include "resources/scene_resources.h"

namespace orv {

// What a line outside a block is: an object's type line, one of the reader's own lines, or
// anything else (no effect; "dir" lines have none either).
enum class LineTag : uint8_t { kNone, kObject, kGeometry, kDir, kEndWorld };

struct LineClass {
    LineTag tag = LineTag::kNone;
    const ObjectKindInfo* kind = nullptr;  // the object's kind, for kObject
};

// Classifies a line outside a block. The kinds' keywords are tested first, in table order
// ("sphere", "billboard", "flare", "mesh", "flame", "ps"), then "ENDWORLD", "geometry", "dir";
// the first prefix that starts the line wins.
LineClass ClassifyLine(const char* line);

// What object files are read into and against: the store that keeps every object read, the
// texture and geometry lookups ("geometry" lines load into them), and the height in pixels of
// the view, which flare sizes scale with.
struct ObjectLoad {
    ObjectStore& store;
    SceneResources& resources;
    uint32_t viewHeight;
    // The names of the lists filled so far, kept for the whole load (a world's list grows over
    // several files), so that a "parent" line costs the same however many objects came before.
    // Only a lookup cache: mutable, so that a load can be passed around as a constant.
    mutable ObjectNames names{};
};

// Reads one object description file into `target`.
void LoadObjectFile(const ObjectLoad& load, ObjectList& target, const char* entry);
// The same for content already in SharedObjectFile() (opened by LoadObjectFile, or filled with
// MemFile::OpenBytes by tests and tools); closes it at the end.
void ReadOpenObjectFile(const ObjectLoad& load, ObjectList& target);

// The one object file that the reader and the type parsers read from.
MemFile& SharedObjectFile();

}  // namespace orv
