// The saver's scene run: the run start, the per-frame update and RenderFrame with its three
// passes and the overlay. Time comes in as arguments, never from a clock, so a headless run can
// drive it frame by frame with a fixed step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/gl_state.h"
#include "camera/camera.h"
#include "overlay/overlay.h"
#include "scene/scene.h"

namespace orv {

// The three lists a frame draws, in drawing order.
enum class Pass : uint8_t { kFirst, kMain, kPost };

// Told around every object's Draw of a frame (for the frame profile). `index` is the object's
// place in its pass list.
class DrawObserver {
  public:
    virtual ~DrawObserver() = default;
    virtual void BeforeDraw(Pass pass, size_t index, const SceneObject& object) = 0;
    virtual void AfterDraw(Pass pass, size_t index, const SceneObject& object) = 0;
};

struct SceneRun {
    Scene scene;                    // the loaded scene the run shows
    World* currentWorld = nullptr;  // one of the scene's worlds
    ObjectList objectsBefore, mainPass, objectsAfter;  // the current world's, refilled each frame
    float speedFactor = 1.5f;
    Camera camera;  // the run's one viewpoint

    // The size in pixels of what the run draws into: the window as the system gave it (and as
    // it changes under a hosted run), or the picture of a headless run. The settings' Width and
    // Height are the display mode asked for, which the window need not match.
    int viewWidth = 1024, viewHeight = 768;
    // The window the frames are shown in (none for a headless run), for vertical sync and the
    // brightness ramp.
    DisplayTarget display;
    // What the overlay draws with, made while loading in the run's GL context.
    DigitGlyphs glyphs;
    LoadingImages loadingImages;

    // Frame-rate counting: frames of the current period, and the count of the last period that
    // lasted just over a second (0 during the first second).
    uint32_t frameCount = 0;
    int32_t framesPerSecond = 0;
    double rateElapsed = 0.0;  // seconds since the current period started
    uint32_t ratePeriodsClosed = 0;  // periods closed so far (the saver's mouse travel restarts)

    // The local time the clock shows (set by the caller each frame).
    int clockHour = 0, clockMinute = 0, clockSecond = 0;

    // Optional, for measuring: a CPU clock in seconds; when set, RunFrame adds the time spent
    // advancing the camera and updating the objects (the engine's own work, no GL) here.
    double (*cpuClock)() = nullptr;
    double animationCpuSeconds = 0.0;
    // Optional, for measuring: told around every Draw of RenderFrame (not owned).
    DrawObserver* drawObserver = nullptr;
};

SceneRun& CurrentRun();

// Speed factor from the settings, the scene's world named "world" (else the first) made
// current, and the camera's Start.
void StartRun();

// One frame: AdvanceScene, then RenderFrame.
void RunFrame(double dt);

// The scene's half of a frame: the camera advances by SpeedFactor x dt and every object of the
// first-pass, main and post-pass lists is updated with dt (front to back).
void AdvanceScene(double dt);

// Draws one frame into the current GL context.
void RenderFrame();

// Closes the frame-rate period once it has lasted more than a second.
void CloseRatePeriod();

// Adds frame time to the frame-rate period (the saver's loop measures it; headless runs pass
// their fixed step).
void AdvanceRateClock(double seconds);

}  // namespace orv
