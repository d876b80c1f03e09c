/*
 * Loads a scene in a fixed order under the steps' limits: textures, the optional hook, built-in
 * geometry, the camera's start, then environments before worlds, since worlds look up environments
 * by name.
 */
#include "scene/scene_loader.h"

#include "camera/camera.h"
#include "core/diagnostics.h"

namespace orv {

LoadBudget LoadSceneContent(Scene& scene, Camera& camera, const SceneLoadSteps& steps) {
    ScopedLoadBudget budget(steps.limits);
    scene.resources.LoadTextures("texture.txt");
    if (steps.afterTextures) steps.afterTextures(scene.resources);
    scene.resources.LoadBuiltinGeometry();

    // The camera starts 1500 units along +z, looking down −z with +y up.
    camera.position = Vec3(0.0f, 0.0f, 1500.0f);
    camera.look = Vec3(0.0f, 0.0f, -1.0f);
    camera.up = Vec3(0.0f, 1.0f, 0.0f);

    const ObjectLoad load{scene.objects, scene.resources, steps.viewHeight};
    LoadEnvironments(scene.environments, load, "env.txt");
    LoadWorlds(scene.worlds, scene.environments, load, "worlds.txt");
    return budget.budget();
}

World* ChooseRunWorld(Scene& scene) {
    const WorldList& worlds = scene.worlds;
    if (worlds.empty()) return nullptr;
    if (World* named = FindWorld(worlds, "world")) return named;
    Warn("worlds.txt", 0, "no world named \"world\"; showing the first world, \"%s\"",
         worlds.front()->name);
    // Reached only after the warning, when no world has the name "world".
    return worlds.front().get();
}

}  // namespace orv
