// The Win32 dialogs under Wine: a small dialog with one control of each kind that has events,
// run on the main thread while a thread of the test acts as the user with SendInput (keys, the
// mouse), and a handler that writes down what it is told.
#include "platform/dialog.h"

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int32_t kCheck = 10, kFirst = 20, kSecond = 21, kSlider = 30, kList = 40, kMore = 50,
                  kPictureId = 60;
constexpr wchar_t kTitle[] = L"Dialog under test";
constexpr wchar_t kChildTitle[] = L"Child dialog";

// A picture whose halves differ: left red, right blue, with a green band in the middle rows; 3:1,
// wider for its height than the control it is shown in.
const Picture& TestPicture() {
    static const Picture picture = [] {
        Picture p;
        p.width = 60;
        p.height = 20;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const bool band = y >= 8 && y < 12;
                p.rgb.insert(p.rgb.end(), {uint8_t(band ? 0 : x < 30 ? 255 : 0),
                                           uint8_t(band ? 255 : 0),
                                           uint8_t(band ? 0 : x < 30 ? 0 : 255)});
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
    DialogControl slider = MakeControl(kSlider, ControlKind::kSlider, "", {10, 42, 180, 14});
    slider.maximum = 100;
    // Twice as wide as high, unlike the picture (two to one as well, but cut by its frame).
    DialogControl picture = MakeControl(kPictureId, ControlKind::kPicture, "", {130, 4, 60, 34});
    picture.picture = &TestPicture();
    dialog.controls = {
        MakeControl(kCheck, ControlKind::kCheckBox, "Check me", {10, 8, 80, 10}),
        MakeControl(kFirst, ControlKind::kRadioButton, "First", {10, 24, 50, 10}),
        MakeControl(kSecond, ControlKind::kRadioButton, "Second", {70, 24, 50, 10}),
        slider,
        MakeControl(kList, ControlKind::kDropList, "", {10, 62, 100, 60}),
        MakeControl(-1, ControlKind::kLabel, "A label & more", {120, 64, 70, 8}),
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
// in order. Unless the test says otherwise, the default button closes the dialog.
class Recorder : public DialogHandler {
  public:
    std::function<void(DialogControls&)> init = [](DialogControls&) {};
    std::function<void(DialogControls&, int32_t)> command = [](DialogControls& c, int32_t id) {
        if (id == kDialogOk) c.Close(id);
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
    // The lines before `marker`, which is read too.
    std::vector<std::string> Until(const std::string& marker) {
        std::vector<std::string> lines;
        for (std::string line = Next(); line != marker; line = Next()) {
            lines.push_back(line);
            if (line == "(nothing)") break;
        }
        return lines;
    }
    std::vector<std::string> Unread() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> rest(lines_.begin() + static_cast<long>(read_), lines_.end());
        read_ = lines_.size();
        return rest;
    }
    void Abandon() { abandoned_ = true; }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    size_t read_ = 0;
    std::atomic<bool> abandoned_{false};
};

// A person at the screen: finds the dialog by its class and title and acts on its controls
// with the system's input queue, as a keyboard and a mouse would.
class User {
  public:
    bool WaitFor(const wchar_t* title) {
        const auto end = Clock::now() + 5s;
        while (Clock::now() < end) {
            window_ = FindWindowW(L"#32770", title);
            if (window_ && IsWindowVisible(window_)) {
                SetForegroundWindow(window_);
                std::this_thread::sleep_for(200ms);  // drawn and given the keyboard
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    HWND window() const { return window_; }
    HWND Item(int32_t id) const { return GetDlgItem(window_, id); }

    // The point at fractions (fx, fy) of control `id`, on the screen.
    POINT PointOf(int32_t id, double fx, double fy) const {
        RECT r = {};
        GetWindowRect(Item(id), &r);
        return {r.left + LONG((r.right - r.left) * fx), r.top + LONG((r.bottom - r.top) * fy)};
    }
    void MoveTo(POINT p) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dx = LONG(p.x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
        input.mi.dy = LONG(p.y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
        std::this_thread::sleep_for(20ms);
    }
    void Button(bool down) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        SendInput(1, &input, sizeof input);
        std::this_thread::sleep_for(20ms);
    }
    void Click(int32_t id, double fx = 0.5, double fy = 0.5) {
        MoveTo(PointOf(id, fx, fy));
        Button(true);
        Button(false);
    }
    // Presses the left button on a slider's thumb and lets it go at fraction `toX` of the slider.
    void DragThumb(int32_t id, double toX) {
        RECT thumb = {};
        SendMessageW(Item(id), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        POINT from = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        ClientToScreen(Item(id), &from);
        const POINT to = PointOf(id, toX, 0.5);
        MoveTo(from);
        Button(true);
        for (int step = 1; step <= 10; ++step) {
            MoveTo({from.x + (to.x - from.x) * step / 10, from.y});
        }
        Button(false);
    }
    void Key(WORD key) {
        INPUT inputs[2] = {};
        for (INPUT& input : inputs) {
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
        }
        inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, inputs, sizeof inputs[0]);
        std::this_thread::sleep_for(30ms);
    }
    // Escape, as a barrier: the handler hears of it (as Cancel) after all the input before it,
    // which the same queue holds.
    std::vector<std::string> Settle(Recorder& recorder) {
        Key(VK_ESCAPE);
        return recorder.Until("command 2");
    }
    void RequestClose() {
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    }

  private:
    HWND window_ = nullptr;
};

class Win32DialogTest : public testing::Test {
  protected:
    // Runs `dialog` here while `script` acts on it from a thread of its own. Should the script
    // stop early (a failed assertion), the dialog is closed for it so the test cannot hang.
    int32_t RunWithUser(const DialogTemplate& dialog, Recorder& recorder, uint64_t parent,
                        const std::function<void(User&)>& script) {
        std::atomic<bool> done{false};
        std::thread user([&] {
            User person;
            if (!person.WaitFor(kTitle)) {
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

TEST_F(Win32DialogTest, MouseAndKeyboardReachTheHandler) {
    Recorder recorder;
    recorder.init = [](DialogControls& c) {
        c.SetSliderPosition(kSlider, 50);
        for (const char* entry : {"one", "two", "three"}) c.AddListEntry(kList, entry);
        c.SelectListEntry(kList, 0);
    };
    const int32_t result = RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
        user.Click(kCheck);
        EXPECT_EQ(recorder.Next(), "command 10");
        user.Click(kSecond);
        EXPECT_EQ(recorder.Next(), "command 21") << "only the button chosen reports";
        user.Click(kSecond);
        user.Click(kFirst);
        EXPECT_EQ(recorder.Next(), "command 20") << "a click on the chosen one says nothing";

        // The keyboard, once a click on the thumb (in the middle at 50) has focused the slider.
        user.Click(kSlider);
        user.Settle(recorder);
        const std::vector<std::pair<WORD, std::string>> keys = {
            {VK_RIGHT, "slider 30 51"},
            {VK_PRIOR, "slider 30 31"},  // a page is a fifth of the range, Page Up goes left
            {VK_HOME, "slider 30 0"},
            {VK_END, "slider 30 100"},
            {VK_LEFT, "slider 30 99"},
            {VK_NEXT, "slider 30 100"},  // kept inside the range
        };
        for (const auto& [key, expected] : keys) {
            user.Key(key);
            EXPECT_EQ(recorder.Next(), expected) << key;
        }

        // Tab goes on to the list below, whose arrow keys choose the next entry.
        user.Key(VK_TAB);
        user.Key(VK_DOWN);
        EXPECT_EQ(recorder.Next(), "command 40");

        // The mouse: the thumb (at 100) dragged beyond the left end, a click right of it (a page
        // towards the click). The wheel is left out: Wine's trackbar does not move with it.
        user.DragThumb(kSlider, -0.2);
        std::vector<std::string> moves = user.Settle(recorder);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back(), "slider 30 0");
        user.Click(kSlider, 0.8);
        moves = user.Settle(recorder);
        EXPECT_EQ(moves, std::vector<std::string>{"slider 30 20"});
        user.Key(VK_RETURN);
        EXPECT_EQ(recorder.Next(), "command 1") << "Return presses the default button";
    });
    EXPECT_EQ(result, kDialogOk);
    EXPECT_EQ(recorder.Unread(), std::vector<std::string>{});
}

// Escape and the window's close button are Cancel, and the dialog stays until the handler
// closes it; a dialog may be run again in the same process.
TEST_F(Win32DialogTest, EscapeAndTheCloseButtonAreCancel) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Recorder recorder;
        int cancels = 0;
        recorder.command = [&](DialogControls& c, int32_t id) {
            if (id == kDialogCancel && ++cancels == 2) c.Close(kDialogCancel);
        };
        const int32_t result = RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
            user.Key(VK_ESCAPE);
            EXPECT_EQ(recorder.Next(), "command 2");
            EXPECT_TRUE(IsWindowVisible(user.window())) << "closed by itself";
            user.RequestClose();
            EXPECT_EQ(recorder.Next(), "command 2");
        });
        EXPECT_EQ(result, kDialogCancel);
        EXPECT_EQ(recorder.Unread(), std::vector<std::string>{});
    }
}

// What the handler sets through DialogControls is not reported back to it, and reads back as
// set; unknown ids are ignored.
TEST_F(Win32DialogTest, ChangesMadeByTheHandlerAreNotReported) {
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
        c.AddListEntry(kList, "four \xce\xa9");
        check(c.ListEntryText(kList, 3) == "four \xce\xa9", "text outside the ANSI code page");
        c.SetText(kCheck, "Checked & more");
        c.SetText(-1, "no id");
        c.SetEnabled(kSlider, false);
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
        wchar_t text[64] = {};
        GetWindowTextW(user.Item(kCheck), text, 64);
        EXPECT_STREQ(text, L"Checked && more") << "an ampersand is no shortcut mark";
        EXPECT_FALSE(IsWindowEnabled(user.Item(kSlider)));
        user.Click(kCheck);  // unchecked by the handler: checked again, and reported
        EXPECT_EQ(recorder.Next(), "command 10");
        user.Key(VK_RETURN);  // the check box has the keyboard: Return is still the default
    });
    EXPECT_EQ(result, kDialogOk);
    EXPECT_EQ(recorder.Unread(), std::vector<std::string>{"command 1"});
}

// A child dialog (an About box) runs modally, owned by its parent, and returns its own result.
TEST_F(Win32DialogTest, ChildDialogIsOwnedByItsParent) {
    Recorder recorder;
    Recorder child;
    recorder.command = [&](DialogControls& c, int32_t id) {
        if (id == kMore) recorder.Add("child " + std::to_string(c.RunChild(ChildDialog(), child)));
        if (id == kDialogCancel) c.Close(id);
    };
    const int32_t result = RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
        user.Click(kMore);
        EXPECT_EQ(recorder.Next(), "command 50");
        User other;
        ASSERT_TRUE(other.WaitFor(kChildTitle));
        EXPECT_EQ(GetWindow(other.window(), GW_OWNER), user.window());
        EXPECT_FALSE(IsWindowEnabled(user.window())) << "the parent takes no input meanwhile";
        HDC dc = GetDC(other.window());
        EXPECT_EQ(GetPixel(dc, 3, 3), GetSysColor(COLOR_BTNFACE)) << "the child is drawn";
        ReleaseDC(other.window(), dc);
        other.Key(VK_RETURN);
        EXPECT_EQ(child.Next(), "command 1");
        EXPECT_EQ(recorder.Next(), "child 1");
        EXPECT_TRUE(IsWindowEnabled(user.window()));
        SetForegroundWindow(user.window());
        user.Key(VK_ESCAPE);
        EXPECT_EQ(recorder.Next(), "command 2");
    });
    EXPECT_EQ(result, kDialogCancel);
    EXPECT_EQ(recorder.Unread(), std::vector<std::string>{});
    EXPECT_EQ(child.Unread(), std::vector<std::string>{});
}

// A dialog started for another program's window is owned by it, centred on it; a handle that
// names no window is ignored and the dialog still opens.
TEST_F(Win32DialogTest, IsOwnedByTheWindowItIsGivenAndIgnoresABadOne) {
    HWND host = CreateWindowExW(0, L"STATIC", L"Host", WS_POPUP | WS_VISIBLE, 100, 50, 800, 600,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    for (const uint64_t parent : {reinterpret_cast<uint64_t>(host), uint64_t{0x7ffffff0}}) {
        SCOPED_TRACE(parent);
        Recorder recorder;
        recorder.command = [](DialogControls& c, int32_t id) { c.Close(id); };
        const int32_t result = RunWithUser(TestDialog(), recorder, parent, [&](User& user) {
            const HWND owner = GetWindow(user.window(), GW_OWNER);
            RECT shown = {};
            GetWindowRect(user.window(), &shown);
            if (parent == reinterpret_cast<uint64_t>(host)) {
                EXPECT_EQ(owner, host);
                EXPECT_NEAR((shown.left + shown.right) / 2, 100 + 400, 2);
                EXPECT_NEAR((shown.top + shown.bottom) / 2, 50 + 300, 2);
            } else {
                EXPECT_EQ(owner, nullptr);
            }
            user.Key(VK_ESCAPE);
        });
        EXPECT_EQ(result, kDialogCancel);
    }
    DestroyWindow(host);
}

// The picture fills its control, scaled keeping its proportions and centred: the red and blue
// halves meet in the middle of its place, the green band runs through its middle rows, and the
// bars beside it (the control is less wide for its height than the picture) are black.
TEST_F(Win32DialogTest, PictureFillsItsControl) {
    Recorder recorder;
    RunWithUser(TestDialog(), recorder, 0, [&](User& user) {
        const HWND picture = user.Item(kPictureId);
        RECT inside = {};
        GetClientRect(picture, &inside);
        const int width = inside.right, height = inside.bottom;
        ASSERT_GT(width, 60);
        const Picture& shown = TestPicture();
        const PicturePlace place = FitPicture(shown.width, shown.height, width, height);
        ASSERT_EQ(place.width, width) << "a 3:1 picture meets the sides of this control";
        ASSERT_GT(place.y, 2) << "and leaves bars above and below (control " << width << "x"
                              << height << ")";
        HDC dc = GetDC(picture);
        auto pixel = [&](int x, int y) {
            const COLORREF c = GetPixel(dc, x, y);
            return (GetRValue(c) > 128 ? 'r' : '-') + std::string(GetGValue(c) > 128 ? "g" : "-") +
                   (GetBValue(c) > 128 ? 'b' : '-');
        };
        auto colour = [&](double fx, double fy) {
            return pixel(place.x + int(place.width * fx), place.y + int(place.height * fy));
        };
        EXPECT_EQ(colour(0.02, 0.1), "r--") << "the top-left corner of its place is the picture's";
        EXPECT_EQ(colour(0.48, 0.1), "r--");
        EXPECT_EQ(colour(0.52, 0.9), "--b");
        EXPECT_EQ(colour(0.98, 0.95), "--b") << "so is the bottom-right corner";
        EXPECT_EQ(colour(0.5, 0.5), "-g-");
        EXPECT_EQ(pixel(width / 2, place.y / 2), "---") << "the bar above is black";
        EXPECT_EQ(pixel(width / 2, height - 1 - place.y / 2), "---") << "so is the bar below";
        ReleaseDC(picture, dc);
        user.Key(VK_ESCAPE);
    });
}

// A dialog whose handler closes it at once is never shown.
TEST_F(Win32DialogTest, ClosedWhileStartingReturnsAtOnce) {
    Recorder recorder;
    bool shown = false;
    recorder.init = [&](DialogControls& c) {
        c.Close(7);
        shown = IsWindowVisible(FindWindowW(L"#32770", kTitle));
    };
    std::string error;
    EXPECT_EQ(RunDialog(TestDialog(), recorder, 0, &error), 7) << error;
    EXPECT_FALSE(shown);
    EXPECT_EQ(FindWindowW(L"#32770", kTitle), nullptr);
}

}  // namespace
}  // namespace orv::platform
