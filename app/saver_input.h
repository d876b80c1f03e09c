// The saver's exit rules: what input in the scene's window ends the run. A key press ends it,
// unless Alt is held or the key is F10 (the keys a desktop keeps for itself); so does the left
// or the right button, but not the middle one or the wheel. With MouseExit on, mouse movement
// ends it once its signed travel within one frame-rate period passes 7: each motion is measured
// from the window's centre, scaled by 0.3, and the cursor is put back in the centre after it is
// counted, so about 24 pixels to the right (or down) within a second end the run and movement to
// the left (or up) never does.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace orv {

class SaverInput {
  public:
    explicit SaverInput(bool mouse_exit) : mouseExit_(mouse_exit) {}

    // An event of the scene's window, whose drawable area is width x height.
    void OnEvent(const platform::Event& event, int32_t width, int32_t height);

    // Once per frame, before it is drawn: consumes the movement seen since the last frame.
    // True when the run must end. `recentre` is set when the cursor must go back to the centre.
    bool EndsRun(bool* recentre);

    // The frame-rate period closed: the travel starts again from 0.
    void RatePeriodClosed() { travel_ = 0.0f; }

    float travel() const { return travel_; }

  private:
    bool mouseExit_;
    bool inputSeen_ = false;
    // A window that appears under the pointer is told where the pointer is, without any
    // movement: the first motion event is not the user's.
    bool firstMotionSeen_ = false;
    float deltaX_ = 0.0f, deltaY_ = 0.0f;
    float travel_ = 0.0f;
};

}  // namespace orv
