// The GTK dialogs on a private Xvfb server: a small dialog with one control of each kind that
// has events, driven by injected mouse and keyboard input from a thread of the test while the
// dialog runs on the main thread, with a handler that writes down what it is told.
#include "platform/dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb.h"

namespace orv::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr DialogRect kPictureRect = {130, 4, 60, 34};
constexpr int32_t kCheck = 10, kFirst = 20, kSecond = 21, kSlider = 30, kList = 40, kMore = 50;

// 41 pixels wide: rows of 123 bytes, which no alignment of rows would keep.
const Picture& TestPicture() {
    static const Picture picture = [] {
        Picture p;
        p.width = 41;
        p.height = 30;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                p.rgb.insert(p.rgb.end(), {uint8_t(x * 6), uint8_t(y * 8), uint8_t(200)});
            }
        }
        return p;
    }();
    return picture;
}

DialogTemplate TestDialog() {
    DialogTemplate dialog;
    dialog.title = "Dialog under test";
    dialog.width = 200;
    dialog.height = 130;
    DialogControl slider = MakeControl(kSlider, ControlKind::kSlider, "", {10, 42, 180, 12});
    slider.maximum = 100;
    DialogControl picture = MakeControl(-1, ControlKind::kPicture, "", kPictureRect);
    picture.picture = &TestPicture();
    dialog.controls = {
        MakeControl(kCheck, ControlKind::kCheckBox, "Check me", {10, 8, 80, 10}),
        MakeControl(kFirst, ControlKind::kRadioButton, "First", {10, 24, 50, 10}),
        MakeControl(kSecond, ControlKind::kRadioButton, "Second", {70, 24, 50, 10}),
        slider,
        MakeControl(kList, ControlKind::kDropList, "", {10, 62, 100, 60}),
        MakeControl(-1, ControlKind::kLabel, "A label", {120, 64, 70, 8}),
        picture,
        MakeControl(kMore, ControlKind::kButton, "More...", {10, 108, 50, 14}),
        MakeControl(kDialogOk, ControlKind::kDefaultButton, "OK", {80, 108, 50, 14}),
        MakeControl(kDialogCancel, ControlKind::kButton, "Cancel", {140, 108, 50, 14}),
    };
    return dialog;
}

DialogTemplate ChildDialog() {
    DialogTemplate dialog;
    dialog.title = "Child dialog";
    dialog.width = 120;
    dialog.height = 60;
    dialog.controls = {
        MakeControl(-1, ControlKind::kGroupBox, "", {5, 0, 110, 35}),
        MakeControl(-1, ControlKind::kCenteredLabel, "Two lines\nof text", {10, 8, 100, 20}),
        MakeControl(kDialogOk, ControlKind::kDefaultButton, "OK", {35, 40, 50, 14}),
    };
    return dialog;
}

// Writes down every call as a line ("command 10", "slider 30 51") for the test's thread to read
// in order. Unless the test says otherwise, Cancel and the default button close the dialog.
class Recorder : public DialogHandler {
  public:
    std::function<void(DialogControls&)> init = [](DialogControls&) {};
    std::function<void(DialogControls&, int32_t)> command = [](DialogControls& c, int32_t id) {
        if (id == kDialogOk || id == kDialogCancel) c.Close(id);
    };

    void OnInit(DialogControls& controls) override { init(controls); }
    void OnCommand(DialogControls& controls, int32_t id) override {
        Add("command " + std::to_string(id));
        if (abandoned_) {
            controls.Close(kDialogCancel);
            return;
        }
        command(controls, id);
    }
    void OnSliderMoved(DialogControls& controls, int32_t id, int32_t position) override {
        std::string line = "slider " + std::to_string(id) + " " + std::to_string(position);
        if (controls.SliderPosition(id) != position) {
            line += " but reads " + std::to_string(controls.SliderPosition(id));
        }
        Add(line);
    }

    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    // The next line not read yet, waiting up to two seconds for it ("(nothing)" if none comes).
    std::string Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, 2s, [&] { return read_ < lines_.size(); })) return "(nothing)";
        return lines_[read_++];
    }
    // The lines not read yet before `marker`, which is read too (all of them and "(nothing)" if
    // no marker comes within two seconds).
    std::vector<std::string> Until(const std::string& marker) {
        std::vector<std::string> lines;
        for (std::string line = Next(); line != marker; line = Next()) {
            lines.push_back(line);
            if (line == "(nothing)") break;
        }
        return lines;
    }
    // The lines not read yet, without waiting.
    std::vector<std::string> Unread() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> rest(lines_.begin() + static_cast<long>(read_), lines_.end());
        read_ = lines_.size();
        return rest;
    }
    // From now on any command closes the dialog: the test has given up on it.
    void Abandon() { abandoned_ = true; }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    size_t read_ = 0;
    std::atomic<bool> abandoned_{false};
};

// A person at the X server: finds the dialog by its title and acts on its controls, placed
// by the template's rectangles scaled to the window's size.
class User {
  public:
    bool Open(std::string* error) { return x_.Open(error); }

    // Waits until the window called `dialog.title` is on the screen and drawn.
    bool WaitFor(const DialogTemplate& dialog) {
        dialog_ = dialog;
        const auto end = Clock::now() + 5s;
        while (Clock::now() < end) {
            if (auto window = x_.FindWindow(dialog.title); window && window->mapped) {
                window_ = *window;
                // The part of it on the screen, in a shot of the whole screen.
                const test::Screenshot shot = x_.ReadRoot();
                const int left = std::max(window_.x, 0), top = std::max(window_.y, 0);
                const int right = std::min(window_.x + window_.width, shot.width);
                const int bottom = std::min(window_.y + window_.height, shot.height);
                if (left < right && top < bottom &&
                    shot.CountOther(left, top, right, bottom, shot.Rgb(left, top)) > 0) {
                    return true;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The point at fractions (fx, fy) of control `id`'s rectangle, on the root window.
    void PointOf(int32_t id, double fx, double fy, int* x, int* y) const {
        DialogRect r;
        for (const DialogControl& control : dialog_.controls) {
            if (control.id == id) r = control.rect;
        }
        const double sx = double(window_.width) / dialog_.width;
        const double sy = double(window_.height) / dialog_.height;
        *x = window_.x + int((r.x + r.width * fx) * sx);
        *y = window_.y + int((r.y + r.height * fy) * sy);
    }
    void MoveTo(int32_t id, double fx = 0.5, double fy = 0.5) {
        int x = 0, y = 0;
        PointOf(id, fx, fy, &x, &y);
        x_.MoveTo(x, y);
    }
    void Click(int32_t id, double fx = 0.5, double fy = 0.5) {
        MoveTo(id, fx, fy);
        x_.Click(1);
    }
    void Wheel(int32_t id, bool up) {
        MoveTo(id);
        x_.Click(up ? 4 : 5);
    }
    // Asks the dialog to close, as a barrier: the handler hears of it (as Cancel) after all the
    // input sent before.
    std::vector<std::string> Settle(Recorder& recorder) {
        x_.RequestClose(dialog_.title);
        return recorder.Until("command 2");
    }
    // Presses the left button on one point of a control and lets it go on another.
    void Drag(int32_t id, double fromX, double toX) {
        MoveTo(id, fromX);
        x_.Button(1, true);
        for (int step = 1; step <= 10; ++step) {
            std::this_thread::sleep_for(10ms);
            MoveTo(id, fromX + (toX - fromX) * step / 10);
        }
        x_.Button(1, false);
    }
    void Key(const std::string& keysym) { x_.TypeKey(keysym); }
    bool RequestClose() { return x_.RequestClose(dialog_.title); }

    // The window the dialog's window is kept above, 0 for none.
    uint64_t TransientFor() { return x_.TransientFor(window_.id); }

    test::XClient& x() { return x_; }
    const test::XWindowInfo& window() const { return window_; }

  private:
    test::XClient x_;
    DialogTemplate dialog_;
    test::XWindowInfo window_;
};

// GTK keeps its connection to the first X server it opens for the life of the process, and
// ends the process when that server goes: the tests of this program share one server.
test::XvfbServer& SharedServer() {
    static auto* server = new test::XvfbServer;
    return *server;
}

class GtkDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to look for
        if (!SharedServer().running()) test::StartXvfbOrSkip(SharedServer(), {{1024, 768}});
    }

    // Runs `dialog` here while `script` acts on it from a thread of its own. Should the script
    // stop early (a failed assertion), the dialog is closed for it so the test cannot hang.
    int32_t RunWithUser(const DialogTemplate& dialog, Recorder& recorder, uint64_t parent,
                        const std::function<void(User&)>& script) {
        std::atomic<bool> done{false};
        std::thread user([&] {
            User person;
            std::string error;
            if (!person.Open(&error)) {
                ADD_FAILURE() << error;
            } else if (!person.WaitFor(dialog)) {
                ADD_FAILURE() << "the dialog did not appear";
            } else {
                script(person);
            }
            const auto end = Clock::now() + 10s;
            for (auto next = Clock::now() + 1s; !done && Clock::now() < end;) {
                std::this_thread::sleep_for(10ms);
                if (Clock::now() < next) continue;
                recorder.Abandon();
                person.RequestClose();
                next = Clock::now() + 1s;
            }
        });
        std::string error;
        const int32_t result = RunDialog(dialog, recorder, parent, &error);
        done = true;
        user.join();
        EXPECT_NE(result, -1) << error;
        return result;
    }
};

TEST_F(GtkDialogTest, MouseAndKeyboardReachTheHandler) {
    Recorder recorder;
    recorder.command = [](DialogControls& c, int32_t id) {
        if (id == kDialogOk) c.Close(id);
    };
    recorder.init = [](DialogControls& c) {
        c.SetSliderPosition(kSlider, 50);
        for (const char* entry : {"one", "two", "three"}) c.AddListEntry(kList, entry);
        c.SelectListEntry(kList, 0);
    };
    const int32_t result = RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
        test::KeepScreenshot(user.x().ReadRoot(), "gtk_dialog");
        user.Click(kCheck);
        EXPECT_EQ(recorder.Next(), "command 10");
        user.Click(kSecond);
        EXPECT_EQ(recorder.Next(), "command 21") << "only the button chosen reports";
        user.Click(kFirst);
        EXPECT_EQ(recorder.Next(), "command 20");

        // The keyboard, once a click on the thumb (in the middle at 50) has focused the slider.
        user.Click(kSlider);
        user.Settle(recorder);
        const std::vector<std::pair<std::string, std::string>> keys = {
            {"Right", "slider 30 51"},
            {"Page_Up", "slider 30 31"},  // a page is a fifth of the range, Page Up goes left
            {"Home", "slider 30 0"},
            {"End", "slider 30 100"},
        };
        for (const auto& [key, expected] : keys) {
            user.Key(key);
            EXPECT_EQ(recorder.Next(), expected) << key;
        }

        // Tab goes on to the list below, whose arrow keys choose the next entry.
        user.Key("Tab");
        user.Key("Down");
        EXPECT_EQ(recorder.Next(), "command 40");

        // The mouse: a drag to beyond the right end, a click near the left end, the wheel.
        user.Drag(kSlider, 0.1, 1.2);
        std::vector<std::string> moves = user.Settle(recorder);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back(), "slider 30 100");
        user.Click(kSlider, 0.2);
        moves = user.Settle(recorder);
        ASSERT_EQ(moves.size(), 1u);
        const int position = std::stoi(moves[0].substr(10));
        EXPECT_GT(position, 5);
        EXPECT_LT(position, 30);
        user.Wheel(kSlider, true);
        moves = user.Settle(recorder);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].find("but"), std::string::npos) << moves[0];

        user.Key("Return");
        EXPECT_EQ(recorder.Next(), "command 1") << "Return presses the default button";
    });
    EXPECT_EQ(result, kDialogOk);
    EXPECT_EQ(recorder.Unread(), std::vector<std::string>{});
}

// Escape and the window's close button are Cancel, and the dialog stays until the handler
// closes it; a dialog may be run again in the same process.
TEST_F(GtkDialogTest, EscapeAndTheCloseButtonAreCancel) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Recorder recorder;
        int cancels = 0;
        recorder.command = [&](DialogControls& c, int32_t id) {
            if (id == kDialogCancel && ++cancels == 2) c.Close(kDialogCancel);
        };
        const int32_t result = RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
            user.Key("Escape");
            EXPECT_EQ(recorder.Next(), "command 2");
            EXPECT_TRUE(user.x().FindWindow(TestDialog().title)->mapped) << "closed by itself";
            EXPECT_TRUE(user.RequestClose());
            EXPECT_EQ(recorder.Next(), "command 2");
        });
        EXPECT_EQ(result, kDialogCancel);
        EXPECT_EQ(recorder.Unread(), std::vector<std::string>{});
    }
}

// What the handler sets through DialogControls is not reported back to it, and reads back as
// set; unknown ids are ignored.
TEST_F(GtkDialogTest, ChangesMadeByTheHandlerAreNotReported) {
    Recorder recorder;
    recorder.init = [](DialogControls& c) {
        for (const char* entry : {"one", "two", "three"}) c.AddListEntry(kList, entry);
        c.SetChecked(kSecond, true);
    };
    recorder.command = [&](DialogControls& c, int32_t id) {
        if (id != kCheck) {
            if (id == kDialogOk) c.Close(id);
            return;
        }
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) recorder.Add("wrong: " + what);
        };
        check(c.Checked(kCheck), "the check box is checked when its command comes");
        c.SetChecked(kCheck, false);
        c.SetChecked(kFirst, true);
        check(c.Checked(kFirst) && !c.Checked(kSecond), "one radio button of a group");
        c.SetChecked(kFirst, false);
        check(!c.Checked(kFirst) && !c.Checked(kSecond), "no radio button chosen");
        c.SetSliderPosition(kSlider, 7);
        c.SetSliderPosition(kSlider, 1000);
        check(c.SliderPosition(kSlider) == 100, "a position beyond the range");
        c.SelectListEntry(kList, 2);
        check(c.SelectedListEntry(kList) == 2 && c.ListEntryText(kList, 2) == "three", "entry 2");
        c.SelectListEntry(kList, 99);
        check(c.SelectedListEntry(kList) == -1, "an entry beyond the list chooses none");
        check(c.ListEntryText(kList, 99).empty() && c.ListEntryText(kList, -1).empty(),
              "no text beyond the list");
        c.AddListEntry(kList, "four");
        c.SetText(kCheck, "Checked");
        c.SetText(-1, "no id");
        c.SetEnabled(kSlider, false);
        // Ids that no control has.
        c.SetChecked(999, true);
        c.SetSliderPosition(999, 3);
        c.SelectListEntry(999, 0);
        check(!c.Checked(999) && c.SliderPosition(999) == 0 && c.SelectedListEntry(999) == -1 &&
                  c.ListEntryText(999, 0).empty(),
              "unknown ids");
        check(c.SliderPosition(kCheck) == 0 && !c.Checked(kSlider), "ids of other kinds");
    };
    const int32_t result = RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
        user.Click(kCheck);
        EXPECT_EQ(user.Settle(recorder), std::vector<std::string>{"command 10"});
        user.Click(kCheck);  // unchecked by the handler: checked again, and reported
        EXPECT_EQ(recorder.Next(), "command 10");
        user.Key("Return");  // the check box has the keyboard: Return is still the default
    });
    EXPECT_EQ(result, kDialogOk);
    EXPECT_EQ(recorder.Unread(), std::vector<std::string>{"command 1"});
}

// A child dialog (an About box) runs modally above its parent and returns its own result.
TEST_F(GtkDialogTest, ChildDialogRunsAboveItsParent) {
    Recorder recorder;
    Recorder child;
    recorder.command = [&](DialogControls& c, int32_t id) {
        if (id == kMore) recorder.Add("child " + std::to_string(c.RunChild(ChildDialog(), child)));
        if (id == kDialogCancel) c.Close(id);
    };
    const int32_t result = RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
        const uint64_t parent = user.window().id;
        user.Click(kMore);
        EXPECT_EQ(recorder.Next(), "command 50");
        User other;
        std::string error;
        ASSERT_TRUE(other.Open(&error)) << error;
        ASSERT_TRUE(other.WaitFor(ChildDialog()));
        EXPECT_EQ(other.TransientFor(), parent);
        user.Click(kCheck);  // the parent takes no input while the child is open
        other.Key("Return");
        EXPECT_EQ(child.Next(), "command 1");
        EXPECT_EQ(recorder.Next(), "child 1");
        user.Key("Escape");
        EXPECT_EQ(recorder.Next(), "command 2");
    });
    EXPECT_EQ(result, kDialogCancel);
    EXPECT_EQ(recorder.Unread(), std::vector<std::string>{});
}

// A dialog started for another program's window (its X11 id) stays above it, centred on it; an
// id that names no window is ignored.
TEST_F(GtkDialogTest, StaysAboveTheWindowItIsGivenAndIgnoresABadOne) {
    test::XClient host;
    std::string error;
    ASSERT_TRUE(host.Open(&error)) << error;
    const uint64_t window = host.CreateWindow("Host", 100, 50, 800, 600, 0x204080);
    ASSERT_NE(window, 0u);
    for (const uint64_t parent : {window, uint64_t{0x7ffffff0}}) {
        SCOPED_TRACE(parent);
        Recorder recorder;
        const int32_t result = RunWithUser(TestDialog(), recorder, parent, [&](User& user) {
            const test::XWindowInfo& shown = user.window();
            if (parent == window) {
                EXPECT_EQ(user.TransientFor(), window);
                EXPECT_NEAR(shown.x + shown.width / 2, 100 + 400, 2);
                EXPECT_NEAR(shown.y + shown.height / 2, 50 + 300, 2);
            } else {
                EXPECT_EQ(user.TransientFor(), 0u);
            }
            user.Key("Escape");
        });
        EXPECT_EQ(result, kDialogCancel);
    }
    host.DestroyWindow(window);
}

// The window's size is the template's in dialog units of its font, whatever its controls hold:
// a template twice the size with long texts in it gives a window twice the size.
TEST_F(GtkDialogTest, WindowSizeFollowsTheTemplateOnly) {
    DialogTemplate large = ChildDialog();
    large.width *= 2;
    large.height *= 2;
    const std::string longText(300, 'w');
    large.controls.push_back(MakeControl(-1, ControlKind::kLabel, longText, {10, 60, 50, 8}));
    large.controls.push_back(
        MakeControl(-1, ControlKind::kCenteredLabel, longText, {10, 80, 50, 8}));
    large.controls.push_back(MakeControl(3, ControlKind::kButton, longText, {10, 100, 50, 14}));
    std::vector<test::XWindowInfo> shown;
    for (const DialogTemplate& dialog : {ChildDialog(), large}) {
        Recorder recorder;
        RunWithUser(dialog, recorder, 0, [&](User& user) {
            shown.push_back(user.window());
            user.Key("Escape");
        });
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[1].width, 2 * shown[0].width, 1);
    EXPECT_NEAR(shown[1].height, 2 * shown[0].height, 1);
}

// A picture fills its frame keeping its proportions, centred, with black bars where the
// proportions differ; larger pictures are scaled down, smaller ones up. Rows of odd length
// (41 pixels: 123 bytes) are read as they are, not as aligned rows.
TEST_F(GtkDialogTest, PictureFillsItsFrameKeepingItsProportions) {
    struct Case {
        const char* name;
        int width, height;  // the picture's, in pixels
        DialogRect rect;    // its control's, about 2:1 at common fonts
    };
    const Case cases[] = {
        {"same proportions, larger", 320, 160, {5, 5, 60, 30}},
        {"same proportions, smaller", 40, 20, {70, 5, 60, 30}},
        {"wider, larger", 400, 80, {135, 5, 60, 30}},
        {"wider, smaller", 50, 10, {5, 50, 60, 30}},
        {"taller, larger", 150, 300, {70, 50, 60, 30}},
        {"taller, smaller, odd rows", 41, 60, {135, 50, 60, 30}},
    };
    std::vector<Picture> pictures;
    for (const Case& c : cases) {
        pictures.push_back(Picture{c.width, c.height, test::QuartersPicture(c.width, c.height)});
    }
    DialogTemplate dialog;
    dialog.title = "Pictures";
    dialog.width = 200;
    dialog.height = 110;
    for (size_t i = 0; i < pictures.size(); ++i) {
        dialog.controls.push_back(MakeControl(-1, ControlKind::kPicture, "", cases[i].rect));
        dialog.controls.back().picture = &pictures[i];
    }
    dialog.controls.push_back(
        MakeControl(kDialogOk, ControlKind::kDefaultButton, "OK", {140, 90, 50, 14}));

    Recorder recorder;
    RunWithUser(dialog, recorder, 0, [&](User& user) {
        const test::XWindowInfo& window = user.window();
        const test::Screenshot shot = user.x().ReadRoot();
        test::KeepScreenshot(shot, "gtk_dialog_pictures");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Around the control's rectangle; the frame, not the picture, sets the area.
            const int x0 = window.x + c.rect.x * window.width / dialog.width - 6;
            const int y0 = window.y + c.rect.y * window.height / dialog.height - 6;
            const int x1 = window.x + (c.rect.x + c.rect.width) * window.width / dialog.width + 6;
            const int y1 =
                window.y + (c.rect.y + c.rect.height) * window.height / dialog.height + 6;
            int w = 0, h = 0;
            test::ExpectPictureFills(shot, x0, y0, x1, y1, c.width, c.height, &w, &h);
            EXPECT_GT(w, (x1 - x0) * 3 / 4);
            EXPECT_GT(h, (y1 - y0) * 3 / 4);
        }
        user.Key("Escape");
    });
}

// A dialog whose handler closes it at once is never shown.
TEST_F(GtkDialogTest, ClosedWhileStartingReturnsAtOnce) {
    Recorder recorder;
    recorder.init = [](DialogControls& c) { c.Close(7); };
    std::string error;
    EXPECT_EQ(RunDialog(TestDialog(), recorder, 0, &error), 7);
    test::XClient x;
    ASSERT_TRUE(x.Open(&error)) << error;
    auto window = x.FindWindow(TestDialog().title);
    EXPECT_FALSE(window && window->mapped);
}

// Without a display: -1 and a reason, and the process goes on. Run in a fresh process of its
// own, since GTK keeps the display the other tests opened.
TEST(GtkDialogNoDisplayTest, FailsWithAReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            Recorder recorder;
            std::string error;
            const int32_t result = RunDialog(TestDialog(), recorder, 0, &error);
            fprintf(stderr, "result %d: %s\n", result, error.c_str());
            exit(result == -1 && !error.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "result -1: no display");
}

}  // namespace
}  // namespace orv::platform
