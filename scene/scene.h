// One loaded scene as a value: its textures and geometry, the objects it holds, and the
// environments and worlds whose lists point at those objects. Everything a scene loads lives
// as long as its Scene; moving a Scene keeps every list and pointer into it valid.
#pragma once

#include "objects/object_list.h"
#include "resources/scene_resources.h"
#include "scene/world.h"

namespace orv {

struct Scene {
    SceneResources resources;
    ObjectStore objects;
    EnvironmentList environments;
    WorldList worlds;
};

}  // namespace orv
