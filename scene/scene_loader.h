// Loading a whole scene from the data archive, in the saver's order: the texture list, the
// built-in geometry, the camera's starting vectors, "env.txt" and then "worlds.txt" with every
// object file they name. Needs a current GL context (textures and display lists).
#pragma once

#include <cstdint>
#include <functional>

#include "resources/load_limits.h"
#include "scene/scene.h"

namespace orv {

class Camera;

struct SceneLoadSteps {
    // Called between the texture list and the built-in geometry (the saver builds its digit
    // glyphs there).
    std::function<void(const SceneResources& resources)> afterTextures;
    // The height in pixels of the view the scene is shown in; flare sizes in object files are
    // written for an 800 x 600 view and scaled by this height.
    uint32_t viewHeight = 600;
    // What the load may take from the archive (resources/load_limits.h).
    LoadLimits limits;
};

// Loads the scene into `scene`, which is expected to be empty, and gives `camera` its starting
// vectors. The steps' limits are in force throughout; returns what the load took of them.
LoadBudget LoadSceneContent(Scene& scene, Camera& camera, const SceneLoadSteps& steps = {});

// The world a run shows: the one named "world", else the first; null when there is none.
World* ChooseRunWorld(Scene& scene);

}  // namespace orv
