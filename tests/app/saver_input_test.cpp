// The saver's exit rules: which input in the scene's window ends the run.
#include "app/saver_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

using platform::Event;
using platform::MouseButton;

constexpr int32_t kWidth = 800, kHeight = 600;

Event Key(uint32_t key, uint32_t modifiers = 0) {
    Event e;
    e.kind = Event::Kind::kKeyPress;
    e.key = key;
    e.modifiers = modifiers;
    return e;
}

Event Button(MouseButton button) {
    Event e;
    e.kind = Event::Kind::kButtonPress;
    e.button = button;
    return e;
}

Event Motion(int32_t x, int32_t y) {
    Event e;
    e.kind = Event::Kind::kMouseMotion;
    e.x = x;
    e.y = y;
    return e;
}

Event Close() {
    Event e;
    e.kind = Event::Kind::kCloseRequest;
    return e;
}

// Feeds one event, then asks EndsRun as a frame would, discarding the recentre answer. Each call
// is therefore a frame of its own, so motions passed through it add up.
bool Ends(SaverInput& input, const Event& event) {
    input.OnEvent(event, kWidth, kHeight);
    bool recentre = false;
    return input.EndsRun(&recentre);
}

// Each case runs on a fresh SaverInput with MouseExit off and then on, so no key or button outcome
// may depend on that setting. F1 ends the run but F10 does not, and Alt with any key, the middle
// and other buttons and a close request never end it.
TEST(SaverInput, KeysAndButtons) {
    const struct {
        const char* what;
        Event event;
        bool ends;
    } cases[] = {
        {"a letter", Key('a'), true},
        {"Escape", Key(platform::kKeyEscape), true},
        {"Shift+a", Key('a', platform::kModShift), true},
        {"Ctrl+c", Key('c', platform::kModCtrl), true},
        {"a key without a name", Key(platform::kKeyOther + 5), true},
        {"F1", Key(platform::kKeyF1), true},
        {"F10", Key(platform::kKeyF1 + 9), false},
        {"Alt+a", Key('a', platform::kModAlt), false},
        {"Alt+F4", Key(platform::kKeyF1 + 3, platform::kModAlt), false},
        {"left button", Button(MouseButton::kLeft), true},
        {"right button", Button(MouseButton::kRight), true},
        {"middle button", Button(MouseButton::kMiddle), false},
        {"another button", Button(MouseButton::kOther), false},
        {"close request", Close(), false},
    };
    for (const auto& c : cases) {
        for (bool mouse_exit : {false, true}) {
            SaverInput input(mouse_exit);
            EXPECT_EQ(Ends(input, c.event), c.ends) << c.what << " mouseExit " << mouse_exit;
        }
    }
}

// Motion offsets from the centre, after the window's first motion event (which only says
// where the pointer is) was seen.
float TravelAfter(const std::vector<Event>& motions, bool* ended, bool mouse_exit = true) {
    SaverInput input(mouse_exit);
    // This first motion only records where the pointer is. Counted as movement, 300 px right and
    // 200 down would already be 150 units.
    input.OnEvent(Motion(kWidth / 2 + 300, kHeight / 2 + 200), kWidth, kHeight);
    *ended = false;
    // Calling EndsRun after every motion makes each one its own frame, so every offset adds to
    // travel; ended stays true once any frame ended the run.
    for (const Event& e : motions) {
        input.OnEvent(e, kWidth, kHeight);
        bool recentre = false;
        *ended = input.EndsRun(&recentre) || *ended;
    }
    return input.travel();
}

// Travel is the x offset plus the y offset from the centre, at 0.3 units per pixel, with right and
// down positive. 24 px right gives 7.2 and ends the run, 20 px gives 6 and does not, so the limit
// lies between them. 24 right and 24 up cancel to 0, and leftward offsets only lower the sum.
TEST(SaverInput, MouseTravel) {
    const int32_t cx = kWidth / 2, cy = kHeight / 2;
    const struct {
        const char* what;
        std::vector<Event> motions;
        float travel;
        bool ends;
    } cases[] = {
        {"no movement", {}, 0.0f, false},
        {"20 px right", {Motion(cx + 20, cy)}, 6.0f, false},
        {"24 px right", {Motion(cx + 24, cy)}, 7.2f, true},
        {"24 px down", {Motion(cx, cy + 24)}, 7.2f, true},
        {"12 px right twice", {Motion(cx + 12, cy), Motion(cx + 12, cy)}, 7.2f, true},
        {"far left", {Motion(cx - 300, cy)}, -90.0f, false},
        {"left then right", {Motion(cx - 30, cy), Motion(cx + 30, cy)}, 0.0f, false},
        {"right and up", {Motion(cx + 24, cy - 24)}, 0.0f, false},
    };
    for (const auto& c : cases) {
        bool ended = false;
        EXPECT_FLOAT_EQ(TravelAfter(c.motions, &ended), c.travel) << c.what;
        EXPECT_EQ(ended, c.ends) << c.what;
    }
    bool ended = false;
    // 100 px right is 30 units, far past the limit, yet the run must go on.
    TravelAfter({Motion(cx + 100, cy)}, &ended, /*mouse_exit=*/false);
    EXPECT_FALSE(ended) << "movement never ends the run with MouseExit off";
}

TEST(SaverInput, OnlyTheLastOffsetOfAFrameCounts) {
    SaverInput input(true);
    input.OnEvent(Motion(0, 0), kWidth, kHeight);  // the window appearing
    // Two motions before one EndsRun: only the later 10 px offset counts (10 × 0.3 = 3), and
    // recentre asks for the pointer to be put back at the centre.
    input.OnEvent(Motion(kWidth / 2 + 100, kHeight / 2), kWidth, kHeight);
    input.OnEvent(Motion(kWidth / 2 + 10, kHeight / 2), kWidth, kHeight);
    bool recentre = false;
    EXPECT_FALSE(input.EndsRun(&recentre));
    EXPECT_TRUE(recentre);
    EXPECT_FLOAT_EQ(input.travel(), 3.0f);
    // No motion since the last frame: travel stays 3 and no recentre is asked for.
    EXPECT_FALSE(input.EndsRun(&recentre));
    EXPECT_FALSE(recentre) << "nothing moved since the last frame";
}

TEST(SaverInput, TheFirstMotionIsNotMovement) {
    SaverInput input(true);
    // Where the pointer happened to be when the window appeared, far right of the centre.
    EXPECT_FALSE(Ends(input, Motion(kWidth - 1, kHeight / 2)));
    EXPECT_FLOAT_EQ(input.travel(), 0.0f);
    // The same spot again now counts as 399 px right, 119.7 units.
    EXPECT_TRUE(Ends(input, Motion(kWidth - 1, kHeight / 2))) << "the next one is";
}

TEST(SaverInput, TravelStartsAgainEachRatePeriod) {
    SaverInput input(true);
    input.OnEvent(Motion(0, 0), kWidth, kHeight);
    EXPECT_FALSE(Ends(input, Motion(kWidth / 2 + 20, kHeight / 2)));  // 6
    // RatePeriodClosed sets travel back to zero, so 6 + 6 only reaches 12 when both moves fall
    // within one period.
    input.RatePeriodClosed();
    EXPECT_FALSE(Ends(input, Motion(kWidth / 2 + 20, kHeight / 2))) << "6 again, not 12";
    EXPECT_TRUE(Ends(input, Motion(kWidth / 2 + 20, kHeight / 2))) << "12 within one period";
}

}  // namespace
}  // namespace orv
