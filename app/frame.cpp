/*
 * Holds the one process-wide SceneRun and drives it a frame at a time. StartRun picks the world
 * and starts the camera. AdvanceScene moves the camera and updates the three pass lists, and
 * RenderFrame refills those lists from the current world, draws them in order, then draws the
 * overlay. AdvanceRateClock feeds the frame-rate counters, and RenderFrame closes each period
 * through CloseRatePeriod. A DrawObserver set on the run is told around each Draw.
 */
#include "app/frame.h"

#include "app/settings.h"
#include "camera/camera.h"
#include "overlay/overlay.h"
#include "resources/gl_api.h"
#include "scene/scene_loader.h"

namespace orv {
namespace {

void DrawList(const ObjectList& list, const FrameContext& frame, Pass pass) {
    // With no observer the plain loop skips the per-object calls; with one, the index passed is
    // the object's place in its pass list.
    DrawObserver* observer = CurrentRun().drawObserver;
    if (!observer) {
        for (SceneObject* object : list) object->Draw(frame);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        observer->BeforeDraw(pass, i, *list[i]);
        list[i]->Draw(frame);
        observer->AfterDraw(pass, i, *list[i]);
    }
}

void PlaceLights(bool system) {
    if (system) {
        // A w of 1 makes these positional lights; ApplyView has just set the modelview, so they
        // are placed in world coordinates.
        const GLfloat origin[] = {0.0f, 0.0f, 0.0f, 1.0f};
        glLightfv(GL_LIGHT1, GL_POSITION, origin);
    } else {
        const GLfloat far_z[] = {0.0f, 0.0f, 1000000.0f, 1.0f};
        glLightfv(GL_LIGHT1, GL_POSITION, far_z);
        glLightfv(GL_LIGHT0, GL_POSITION, far_z);
    }
}

}  // namespace

SceneRun& CurrentRun() {
    // A function-local static, made on first use and shared by every function in this file.
    static SceneRun run;
    return run;
}

void StartRun() {
    SceneRun& run = CurrentRun();
    run.speedFactor = SpeedFactorFor(CurrentSettings().speed);
    run.currentWorld = ChooseRunWorld(run.scene);
    run.camera.Start();
}

void RunFrame(double dt) {
    AdvanceScene(dt);
    RenderFrame();
}

void AdvanceScene(double dt) {
    SceneRun& run = CurrentRun();
    // Only the camera and object updates are timed; AdvanceRateClock lies outside the measured
    // span.
    const double start = run.cpuClock ? run.cpuClock() : 0.0;
    run.camera.Advance(run.speedFactor * dt);
    // The pass lists are refilled by RenderFrame, so on the first frame they are still empty:
    // every object is drawn once before it is first updated.
    UpdateList(run.objectsBefore, dt);
    UpdateList(run.mainPass, dt);
    UpdateList(run.objectsAfter, dt);
    if (run.cpuClock) run.animationCpuSeconds += run.cpuClock() - start;
    AdvanceRateClock(dt);
}

void AdvanceRateClock(double seconds) { CurrentRun().rateElapsed += seconds; }

void CloseRatePeriod() {
    SceneRun& run = CurrentRun();
    // Strictly more than a second. With a 0.25 s step, the fifth frame's render closes the period
    // and reports 4, since frameCount is raised only after the close.
    if (run.rateElapsed > 1.0) {
        run.framesPerSecond = static_cast<int32_t>(run.frameCount);
        run.frameCount = 0;
        run.rateElapsed = 0.0;
        ++run.ratePeriodsClosed;
    }
}

void RenderFrame() {
    SceneRun& run = CurrentRun();
    const Settings& settings = CurrentSettings();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With no world the frame is only cleared, and frameCount does not grow.
    if (!run.currentWorld) return;

    // Refilled from the world each frame; AdvanceScene updates these lists, not the world's own.
    run.objectsBefore = *run.currentWorld->objectsBefore;
    run.objectsAfter = *run.currentWorld->objectsAfter;
    run.mainPass = run.currentWorld->objects;

    const Camera& camera = run.camera;
    glLoadIdentity();
    camera.ApplyView();
    PlaceLights(run.currentWorld->system);

    const int width = run.viewWidth;
    const int height = run.viewHeight;
    const FrameContext frame{camera, width, height};
    DrawList(run.objectsBefore, frame, Pass::kFirst);
    DrawList(run.mainPass, frame, Pass::kMain);
    DrawList(run.objectsAfter, frame, Pass::kPost);

    glLoadIdentity();
    camera.ApplyView();
    // Runs before frameCount is raised below, so the frame that closes a period counts toward the
    // next one.
    CloseRatePeriod();

    // No glFlush here or at the end: the host's buffer swap (or read-back) flushes the frame,
    // and a flush in between only makes the driver render the frame in two parts.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BeginOverlay2D(width, height);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    if (settings.showFps) DrawFrameRate(run.glyphs, run.framesPerSecond);
    EndOverlay2D();
    if (settings.showClock) {
        DrawClock(run.glyphs, run.clockHour, run.clockMinute, run.clockSecond,
                  settings.timeFormat12, width, height);
    }
    glEnable(GL_BLEND);
    ++run.frameCount;
}

}  // namespace orv
