// Object description files from an untrusted archive: read them, then animate what was read
// for a few steps, since Update runs on whatever values the file left in the objects.
#include <cstddef>
#include <cstdint>

#include "core/diagnostics.h"
#include "core/random.h"
#include "scene/object_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::SeedRandom(1);
    orv::ClearDiagnostics();
    orv::ObjectStore store;
    orv::SceneResources resources;
    orv::ObjectList list;
    orv::SharedObjectFile().OpenBytes("fuzz.txt", data, size);
    orv::ReadOpenObjectFile({store, resources, 600}, list);
    for (int step = 0; step < 3; ++step) orv::UpdateList(list, step == 0 ? 0.0 : 0.4);
    return 0;
}
