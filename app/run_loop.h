// The saver's run from loading to the last frame, driven by a host. The windowed saver, the
// offscreen renderer (--render) and the benchmark (--bench) are hosts of this one loop: the host
// supplies time, shows what was drawn and says when to stop; the loop never reads a clock, so a
// headless host can drive it frame by frame with a fixed step.
#pragma once

#include <cstdint>

#include "resources/load_limits.h"

namespace orv {

class RunHost {
  public:
    virtual ~RunHost() = default;
    // The loading screen has just been drawn after a loaded texture or object: show it (a
    // window swaps; headless hosts need not do anything).
    virtual void PresentLoadingScreen() {}
    // Asked before every frame; false ends the run (input, a signal, enough frames).
    virtual bool KeepRunning() = 0;
    // The frame time of the next frame, in seconds.
    virtual double NextFrameTime() = 0;
    // The local time the clock shows on the next frame.
    virtual void ClockTime(int* hour, int* minute, int* second) = 0;
    // The frame has been drawn: swap, write a picture, take a measurement. False ends the run.
    virtual bool PresentFrame(uint64_t frame) = 0;
};

// Everything before the first frame that needs the GL context, for the current run at its view
// size: the loading-screen images, the fixed GL state (InitOpenGL, with the run's display
// window), the digit glyphs and the scene from the current archive, the loading screen drawn
// and handed to the host after every loaded texture and object. Returns what the scene load
// took of its limits.
LoadBudget LoadRun(RunHost& host);

// Seeds the scene's generator and starts the run (speed factor, the world shown, the camera).
void StartRun(uint32_t seed);

// Runs frames until the host stops it; returns the number of frames drawn.
uint64_t RunLoop(RunHost& host);

}  // namespace orv
