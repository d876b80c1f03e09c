// "env.txt" and "worlds.txt" from an untrusted archive. The first byte chooses which reader gets
// the rest; the world reader runs against a small fixed set of environments.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/diagnostics.h"
#include "resources/load_limits.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    orv::ClearDiagnostics();
    // As in a scene load: the named object files count against the load's limits.
    orv::ScopedLoadBudget budget;
    orv::Scene scene;
    const orv::ObjectLoad load{scene.objects, scene.resources, 600};
    orv::EnvironmentList& environments = scene.environments;
    orv::WorldList& worlds = scene.worlds;
    orv::MemFile file;
    if (data[0] & 1) {
        file.OpenBytes("env.txt", data + 1, size - 1);
        orv::ReadEnvironments(environments, load, file);
    } else {
        auto env = std::make_unique<orv::Environment>();
        std::strcpy(env->name, "space");
        environments.push_back(std::move(env));
        file.OpenBytes("worlds.txt", data + 1, size - 1);
        orv::ReadWorlds(worlds, environments, load, file);
        for (const auto& world : worlds) {
            // Every world must have usable pass lists, whatever its "env" line said.
            if (!world->objectsBefore || !world->objectsAfter) __builtin_trap();
            (void)orv::FindWorld(worlds, world->name);
        }
    }
    return 0;
}
