#include "scene/scene_loader.h"

#include "camera/camera.h"
#include "core/diagnostics.h"
#include "resources/scene_resources.h"

namespace orv {

void LoadSceneContent(const SceneLoadSteps& steps) {
    CurrentSceneResources().LoadTextures("texture.txt");
    if (steps.afterTextures) steps.afterTextures();
    CurrentSceneResources().LoadBuiltinGeometry();

    Camera& camera = SceneCamera();
    camera.position = Vec3(0.0f, 0.0f, 1500.0f);
    camera.look = Vec3(0.0f, 0.0f, -1.0f);
    camera.up = Vec3(0.0f, 1.0f, 0.0f);

    LoadEnvironments(SceneEnvironments(), "env.txt");
    LoadWorlds(SceneWorlds(), SceneEnvironments(), "worlds.txt");
}

World* ChooseRunWorld() {
    const WorldList& worlds = SceneWorlds();
    if (worlds.empty()) return nullptr;
    if (World* named = FindWorld(worlds, "world")) return named;
    Warn("worlds.txt", 0, "no world named \"world\"; showing the first world, \"%s\"",
         worlds.front()->name);
    return worlds.front().get();
}

}  // namespace orv
