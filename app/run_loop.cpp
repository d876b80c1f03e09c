#include "app/run_loop.h"

#include <GL/gl.h>

#include "app/frame.h"
#include "app/gl_state.h"
#include "app/loading_screen.h"
#include "app/settings.h"
#include "core/random.h"
#include "overlay/overlay.h"
#include "resources/scene_resources.h"
#include "scene/scene_loader.h"

namespace orv {

LoadBudget LoadRun(RunHost& host) {
    Scene& scene = CurrentRun().scene;
    LoadLoadingImages(scene.resources);
    InitOpenGL();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const LoadingScreen loading([&host] {
        const Settings& view = CurrentSettings();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawLoadingScreen(static_cast<int>(view.width), static_cast<int>(view.height));
        host.PresentLoadingScreen();
    });
    SceneLoadSteps steps;
    steps.afterTextures = BuildDigitGlyphs;
    steps.viewHeight = CurrentSettings().height;
    const LoadBudget used = LoadSceneContent(scene, steps);
    return used;
}

void StartRun(uint32_t seed) {
    SeedRandom(seed);
    StartRun();
}

uint64_t RunLoop(RunHost& host) {
    uint64_t frames = 0;
    while (host.KeepRunning()) {
        SceneRun& run = CurrentRun();
        host.ClockTime(&run.clockHour, &run.clockMinute, &run.clockSecond);
        RunFrame(host.NextFrameTime());
        ++frames;
        if (!host.PresentFrame(frames)) break;
    }
    return frames;
}

}  // namespace orv
