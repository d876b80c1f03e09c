// Environments and worlds. An environment supplies the objects drawn before ("firstpass") and
// after ("postpass") a world's own objects and may be shared by several worlds; a world names
// its environment and its own object files. Both come from text entries ("env.txt",
// "worlds.txt") that only name object description files.
#pragma once

#include <memory>
#include <vector>

#include "objects/object_list.h"
#include "resources/memfile.h"
#include "scene/object_reader.h"

namespace orv {

constexpr size_t kWorldNameSize = 20;  // at most 19 characters
constexpr size_t kSceneDirSize = 50;   // at most 49 characters

class Environment {
public:
    virtual ~Environment() = default;
    char name[kWorldNameSize] = {};
    ObjectList objectsBefore;  // drawn before a world's own objects ("firstpass" files)
    ObjectList objectsAfter;   // drawn after them ("postpass" files)
};

class World {
public:
    World();
    virtual ~World() = default;
    ObjectList objects;
    // The environment's lists; an empty list until an "env" line names a known environment.
    const ObjectList* objectsBefore;
    const ObjectList* objectsAfter;
    char scenedir[kSceneDirSize] = {};
    char name[kWorldNameSize] = {};
    bool system = false;
    // The environment's name as the "env" line gave it ("" if none), for the scene tools.
    char envName[kWorldNameSize] = {};
};

using EnvironmentList = std::vector<std::unique_ptr<Environment>>;
using WorldList = std::vector<std::unique_ptr<World>>;

// Reads "env.txt"-style entries: one Environment per "env" ... "end" block. The object files
// named are read with `load`.
void LoadEnvironments(EnvironmentList& environments, const ObjectLoad& load, const char* entry);
// Reads "worlds.txt"-style entries: one World per "world" ... "end" block. Environments are
// looked up in `environments`, so LoadEnvironments runs first.
void LoadWorlds(WorldList& worlds, const EnvironmentList& environments, const ObjectLoad& load,
                const char* entry);

// The same for content already in `file` (tests, tools).
void ReadEnvironments(EnvironmentList& environments, const ObjectLoad& load, MemFile& file);
void ReadWorlds(WorldList& worlds, const EnvironmentList& environments, const ObjectLoad& load,
                MemFile& file);

// The first record whose name equals `name` exactly; null when none does.
Environment* FindEnvironment(const EnvironmentList& environments, const char* name);
World* FindWorld(const WorldList& worlds, const char* name);

}  // namespace orv
