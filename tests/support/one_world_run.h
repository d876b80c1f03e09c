// A run over one world made of the test's own objects, for tests of the frame and what watches
// it: a 64 x 48 view with neither clock nor frame rate, the GL state set up, the generator
// seeded, the run's camera started and the run showing `world`, whose first and post passes are
// those of `env`. The caller keeps a current GL context of that size.
#pragma once

#include <utility>

#include "app/frame.h"
#include "app/gl_state.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "core/random.h"
#include "scene/world.h"

namespace orv::test {

inline void StartOneWorldRun(Environment& env, World& world, ObjectList first, ObjectList main,
                             ObjectList post) {
    Settings& s = CurrentSettings();
    s.showClock = false;
    s.showFps = false;
    InitOpenGL(64, 48);
    env.objectsBefore = std::move(first);
    env.objectsAfter = std::move(post);
    world.objects = std::move(main);
    world.objectsBefore = &env.objectsBefore;
    world.objectsAfter = &env.objectsAfter;
    SeedRandom(1);
    CurrentRun() = SceneRun{};
    SceneRun& run = CurrentRun();
    run.viewWidth = 64;
    run.viewHeight = 48;
    run.currentWorld = &world;
    run.camera.Start();
}

}  // namespace orv::test
