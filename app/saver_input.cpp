#include "app/saver_input.h"

namespace orv {

using platform::Event;

void SaverInput::OnEvent(const Event& event, int32_t width, int32_t height) {
    switch (event.kind) {
        case Event::Kind::kKeyPress: {
            const bool system_key = (event.modifiers & platform::kModAlt) != 0 ||
                                    event.key == platform::kKeyF1 + 9;  // F10
            if (!system_key) inputSeen_ = true;
            break;
        }
        case Event::Kind::kButtonPress:
            if (event.button == platform::MouseButton::kLeft ||
                event.button == platform::MouseButton::kRight)
                inputSeen_ = true;
            break;
        case Event::Kind::kMouseMotion:
            if (!firstMotionSeen_) {
                firstMotionSeen_ = true;
                break;
            }
            // The last offset from the centre wins: the frame consumes one per axis.
            deltaX_ = static_cast<float>(event.x - width / 2) * 0.3f;
            deltaY_ = static_cast<float>(event.y - height / 2) * 0.3f;
            break;
        case Event::Kind::kCloseRequest:
            // Alt+F4 and the window manager's close button do not end a screen saver; a
            // signal does.
            break;
    }
}

bool SaverInput::EndsRun(bool* recentre) {
    *recentre = false;
    if (deltaX_ != 0.0f) {
        travel_ += deltaX_;
        deltaX_ = 0.0f;
        *recentre = true;
    }
    if (deltaY_ != 0.0f) {
        travel_ += deltaY_;
        deltaY_ = 0.0f;
        *recentre = true;
    }
    return inputSeen_ || (mouseExit_ && travel_ > 7.0f);
}

}  // namespace orv
