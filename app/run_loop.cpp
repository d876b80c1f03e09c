/*
 * Takes a run from load to last frame through its host: LoadRun prepares GL and loads the scene
 * into the current run, StartRun seeds and starts it, and RunLoop draws frames until the host
 * stops them.
 */
#include "app/run_loop.h"

#include "app/frame.h"
#include "app/gl_state.h"
#include "app/loading_screen.h"
#include "core/random.h"
#include "overlay/overlay.h"
#include "resources/gl_api.h"
#include "resources/scene_resources.h"
#include "scene/scene_loader.h"

namespace orv {

LoadBudget LoadRun(RunHost& host) {
    SceneRun& run = CurrentRun();
    Scene& scene = run.scene;
    run.loadingImages = LoadLoadingImages(scene.resources);
    InitOpenGL(run.viewWidth, run.viewHeight, &run.display);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Each time the loading screen is invoked, this callback clears, draws the loading images at
    // the view size and hands the frame to the host.
    const LoadingScreen loading([&host, &run] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawLoadingScreen(run.loadingImages, run.viewWidth, run.viewHeight);
        host.PresentLoadingScreen();
    });
    SceneLoadSteps steps;
    // The digit glyphs are built as soon as the textures are loaded.
    steps.afterTextures = [&run](const SceneResources& resources) {
        BuildDigitGlyphs(resources, run.glyphs);
    };
    steps.viewHeight = static_cast<uint32_t>(run.viewHeight);
    const LoadBudget used = LoadSceneContent(scene, run.camera, steps);
    return used;
}

void StartRun(uint32_t seed) {
    SeedRandom(seed);
    StartRun();
}

uint64_t RunLoop(RunHost& host) {
    uint64_t frames = 0;
    while (host.KeepRunning()) {
        // The clock time is stored in the run before RunFrame, so the frame shows it.
        SceneRun& run = CurrentRun();
        host.ClockTime(&run.clockHour, &run.clockMinute, &run.clockSecond);
        RunFrame(host.NextFrameTime());
        ++frames;
        // A frame counts as drawn even when PresentFrame returns false: frames are numbered from
        // 1, and a host that stops after frame 3 leaves 3 returned.
        if (!host.PresentFrame(frames)) break;
    }
    return frames;
}

}  // namespace orv
