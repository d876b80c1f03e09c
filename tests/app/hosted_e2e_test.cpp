// The program inside windows it does not own, as a screen-saver daemon and a settings panel use
// it, on a private X server: the scene drawn into the caller's window (--window-id, --root with
// $XSCREENSAVER_WINDOW, or the root window itself), and the still preview (/p) in a child window
// of the caller's.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "resources/png_file.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenW = 400, kScreenH = 300;
// The caller's window, and its background: a colour the scene does not draw in bulk, so where
// it shows, nothing of ours was drawn.
constexpr int kLeft = 40, kTop = 30, kWidth = 160, kHeight = 120;
constexpr uint32_t kBackground = 0x3060c0;

std::string Hex(uint64_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

class Hosted : public ::testing::Test {
protected:
    void SetUp() override {
        StartXvfbOrSkip(server_, {{kScreenW, kScreenH}});
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        home_ = fs::path(testing::TempDir()) / (std::string("hosted_") + info->name());
        fs::remove_all(home_);
        fs::create_directories(home_ / "orvello");
        std::string error;
        ASSERT_TRUE(client_.Open(&error)) << error;
        unsetenv("XSCREENSAVER_WINDOW");
    }

    // Starts the program with `args` after its name, on the data in folder `data`; `wait_for`
    // is a line of its log to wait for ("" waits for nothing).
    void Start(const std::vector<std::string>& args, std::vector<std::string> env = {},
               const std::string& wait_for = "first scene frame shown",
               const std::string& data = ORVELLO_DEMO_DIR) {
        std::vector<std::string> argv = {ORVELLO_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--data", data, "--verbose"});
        env.push_back("XDG_CONFIG_HOME=" + home_.string());
        bool has_audio = false;
        for (const std::string& e : env) has_audio |= e.rfind("SDL_AUDIODRIVER=", 0) == 0;
        if (!has_audio) env.push_back("SDL_AUDIODRIVER=dummy");
        run_ = std::make_unique<ChildProcess>(argv, env, (home_ / "run.log").string());
        ASSERT_TRUE(run_->started());
        if (wait_for.empty()) return;
        ASSERT_TRUE(run_->WaitForLog(wait_for, 60.0)) << run_->Log();
        ChildProcess::Sleep(0.3);  // a few frames on the screen
    }

    bool EndsWithin(double seconds) { return run_->Wait(seconds) && run_->status() == 0; }

    XvfbServer server_;
    XClient client_;
    fs::path home_;
    std::unique_ptr<ChildProcess> run_;
};

// How the daemon names its window: each form draws the scene into it.
struct HandOver {
    const char* name;
    const char* shot;               // name of its screenshots
    std::vector<std::string> args;  // "ID" and "HEX" stand for the window's id
    const char* env;                // XSCREENSAVER_WINDOW's value, "" for none
};

std::vector<std::string> Fill(const std::vector<std::string>& words, uint64_t id) {
    std::vector<std::string> out;
    for (const std::string& w : words)
        out.push_back(w == "ID" ? std::to_string(id) : w == "HEX" ? Hex(id) : w);
    return out;
}

TEST_F(Hosted, DrawsIntoTheCallersWindowAndFollowsItsSize) {
    const HandOver forms[] = {
        {"--window-id decimal", "window_id", {"--window-id", "ID"}, ""},
        {"-window-id hex", "window_id_hex", {"-window-id", "HEX"}, ""},
        {"--root with a decimal XSCREENSAVER_WINDOW", "root_env", {"--root"}, "ID"},
        {"-root with a hex XSCREENSAVER_WINDOW", "root_env_hex", {"-root"}, "HEX"},
    };
    for (const HandOver& form : forms) {
        SCOPED_TRACE(form.name);
        const uint64_t window = client_.CreateWindow("daemon", kLeft, kTop, kWidth, kHeight,
                                                     kBackground);
        ASSERT_NE(window, 0u);
        const Screenshot before = client_.ReadRoot();
        std::vector<std::string> env;
        if (*form.env) env.push_back("XSCREENSAVER_WINDOW=" + Fill({form.env}, window)[0]);
        Start(Fill(form.args, window), env);

        Screenshot shot = client_.ReadRoot();
        KeepScreenshot(shot, std::string("hosted_") + form.shot);
        EXPECT_EQ(shot.CountOther(kLeft, kTop, kLeft + kWidth, kTop + kHeight, kBackground),
                  kWidth * kHeight)
            << "the scene covers the whole window";
        EXPECT_GT(shot.CountOther(kLeft, kTop, kLeft + kWidth, kTop + kHeight, 0x000000),
                  kWidth * kHeight / 4)
            << "and is not a black picture";
        for (int y = 0; y < kScreenH; y += 7) {
            for (int x = 0; x < kScreenW; x += 7) {
                const bool inside = x >= kLeft && x < kLeft + kWidth && y >= kTop &&
                                    y < kTop + kHeight;
                if (!inside && shot.Rgb(x, y) != before.Rgb(x, y)) {
                    ADD_FAILURE() << "drawn outside the window at " << x << "," << y;
                    y = kScreenH;
                    break;
                }
            }
        }
        EXPECT_FALSE(client_.FindWindow("Orvello")) << "no window of its own";

        // Larger: the picture fills the new area too. Drawn at the old size, it would stay in
        // the bottom-left 160 x 120 and the right-hand strip would be cleared black.
        const int w2 = kWidth * 3 / 2, h2 = kHeight * 3 / 2;
        client_.ResizeWindow(window, w2, h2);
        ASSERT_TRUE(run_->WaitForLog("the window is now " + std::to_string(w2) + "x" +
                                         std::to_string(h2), 5.0))
            << run_->Log();
        ChildProcess::Sleep(0.3);
        shot = client_.ReadRoot();
        KeepScreenshot(shot, std::string("hosted_resized_") + form.shot);
        EXPECT_EQ(shot.CountOther(kLeft, kTop, kLeft + w2, kTop + h2, kBackground), w2 * h2);
        const int strip = (w2 - kWidth) * h2;
        EXPECT_GT(shot.CountOther(kLeft + kWidth, kTop, kLeft + w2, kTop + h2, 0x000000),
                  strip / 10)
            << "the scene reaches the window's new right-hand part";

        // Input belongs to the caller: none of it ends the run.
        client_.MoveTo(kLeft + 10, kTop + 10);
        ASSERT_TRUE(client_.TypeKey("a"));
        ASSERT_TRUE(client_.TypeKey("Escape"));
        ASSERT_TRUE(client_.Click(1));
        client_.MoveTo(kLeft + 100, kTop + 80);
        EXPECT_TRUE(client_.CursorVisible()) << "the pointer stays as the caller has it";
        EXPECT_FALSE(run_->Wait(1.0)) << "input ended the run\n" << run_->Log();

        run_->Signal(SIGTERM);
        EXPECT_TRUE(EndsWithin(kEndSeconds)) << run_->status() << "\n" << run_->Log();
        client_.DestroyWindow(window);
    }
}

// A daemon without a window of its own for us draws on the desktop.
TEST_F(Hosted, RootWithoutAWindowDrawsOnTheRootWindow) {
    Start({"--root"});
    const Screenshot shot = client_.ReadRoot();
    KeepScreenshot(shot, "hosted_root");
    EXPECT_GT(shot.CountOther(0, 0, kScreenW, kScreenH, 0x000000), kScreenW * kScreenH / 4);
    run_->Signal(SIGTERM);
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << run_->status() << "\n" << run_->Log();
}

// The brightness of the display stays the caller's, whatever the settings say.
TEST_F(Hosted, LeavesTheGammaRampAlone) {
    std::vector<uint16_t> calibration(3 * 256);
    for (size_t i = 0; i < calibration.size(); ++i)
        calibration[i] = static_cast<uint16_t>((i % 256) * 200 + (i / 256) * 7);
    ASSERT_TRUE(client_.LoadGamma(calibration));
    std::FILE* file = std::fopen((home_ / "orvello" / "settings.reg").c_str(), "w");
    ASSERT_TRUE(file);
    std::fputs("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Brandmoor\\Orvello]\n"
               "\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:00000050\n", file);
    std::fclose(file);
    const uint64_t window = client_.CreateWindow("daemon", kLeft, kTop, kWidth, kHeight);
    Start({"--window-id", std::to_string(window)});
    EXPECT_EQ(client_.ReadGamma(), calibration);
    run_->Signal(SIGTERM);
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << run_->Log();
}

// The music plays as in the full-screen saver (its test compares the samples; here it is enough
// that it plays at all).
TEST_F(Hosted, PlaysTheMusic) {
    const fs::path out = home_ / "music.raw";
    const uint64_t window = client_.CreateWindow("daemon", kLeft, kTop, kWidth, kHeight);
    Start({"--window-id", std::to_string(window)},
          {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out.string(), "SDL_DISKAUDIODELAY=0"});
    bool sound = false;
    for (int i = 0; i < 200 && !sound; ++i) {
        ChildProcess::Sleep(0.05);
        std::FILE* file = std::fopen(out.c_str(), "rb");
        if (!file) continue;
        int16_t sample = 0;
        while (!sound && std::fread(&sample, sizeof sample, 1, file) == 1) sound = sample != 0;
        std::fclose(file);
    }
    EXPECT_TRUE(sound) << run_->Log();
    run_->Signal(SIGTERM);
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << run_->Log();
}

// A caller that destroys its window without a signal first: the run ends, not crashes on the
// X errors of drawing into nothing.
TEST_F(Hosted, EndsWhenTheWindowIsDestroyed) {
    const uint64_t window = client_.CreateWindow("daemon", kLeft, kTop, kWidth, kHeight);
    Start({"--window-id", std::to_string(window)});
    client_.DestroyWindow(window);
    EXPECT_TRUE(EndsWithin(2.0)) << run_->status() << "\n" << run_->Log();
}

TEST_F(Hosted, RefusesIdsThatNameNoWindow) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--window-id", "12345"}, "", 1, "does not exist"},
        {{"--root"}, "XSCREENSAVER_WINDOW=0x3039", 1, "does not exist"},
        {{"--window-id", "0"}, "", 2, "bad or missing value for --window-id"},
        {{"--window-id", "0x"}, "", 2, "bad or missing value for --window-id"},
        {{"--window-id", "12ab"}, "", 2, "bad or missing value for --window-id"},
        {{"--root"}, "XSCREENSAVER_WINDOW=window", 2, "XSCREENSAVER_WINDOW is not a window id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.env);
        std::vector<std::string> env;
        if (*c.env) env.push_back(c.env);
        Start(c.args, env, "");
        ASSERT_TRUE(run_->Wait(10.0)) << run_->Log();
        EXPECT_EQ(run_->status(), c.status) << run_->Log();
        EXPECT_NE(run_->Log().find(c.says), std::string::npos) << run_->Log();
    }
}

// The preview ------------------------------------------------------------------------------

// The build's picture is in the scene's proportions (4:3), at least as large as common preview
// areas, so that filling one mostly scales it down.
TEST_F(Hosted, PreviewPictureOfTheDemoScene) {
    int pw = 0, ph = 0;
    std::vector<uint8_t> picture;
    std::string error;
    ASSERT_TRUE(ReadPng(std::string(ORVELLO_DEMO_DIR) + "/preview.png", &pw, &ph, &picture,
                        &error))
        << error;
    EXPECT_EQ(pw * 3, ph * 4) << pw << " x " << ph;
    EXPECT_GE(pw, 320);
}

// The picture fills the parent keeping its proportions, black bars where the parent's differ,
// scaled up or down, and stays until the parent goes.
TEST_F(Hosted, PreviewFillsTheParentWithThePictureUntilTheParentGoes) {
    const int pw = 120, ph = 90;
    const fs::path data = home_ / "data";
    fs::create_directories(data);
    std::vector<uint8_t> rgba;
    const std::vector<uint8_t> rgb = QuartersPicture(pw, ph);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    }
    std::string error;
    ASSERT_TRUE(WritePng((data / "preview.png").string(), pw, ph, rgba, &error)) << error;

    struct Case {
        const char* name;
        int width, height;  // the parent's
    };
    const Case cases[] = {
        {"same proportions, larger", 240, 180},
        {"same proportions, smaller", 80, 60},
        {"wider", 300, 100},
        {"taller", 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t parent =
            client_.CreateWindow("panel", kLeft, kTop, c.width, c.height, kBackground);
        Start({"/p", std::to_string(parent)}, {}, "", data.string());
        for (int i = 0; i < 500 && client_.Children(parent).empty() && !run_->Ended(); ++i)
            ChildProcess::Sleep(0.01);
        ASSERT_EQ(client_.Children(parent).size(), 1u) << run_->Log();
        ChildProcess::Sleep(0.3);

        const Screenshot shot = client_.ReadRoot();
        KeepScreenshot(shot, std::string("preview_") + std::to_string(c.width) + "x" +
                                 std::to_string(c.height));
        int w = 0, h = 0;
        ExpectPictureFills(shot, kLeft, kTop, kLeft + c.width, kTop + c.height, pw, ph, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_FALSE(run_->Ended()) << run_->Log();

        client_.DestroyWindow(parent);
        EXPECT_TRUE(EndsWithin(kEndSeconds)) << run_->status() << "\n" << run_->Log();
    }
}

// No window to show the preview in: the message on stderr and in a dialog, and a failure status
// (0 would tell the panel that all went well).
TEST_F(Hosted, PreviewWithoutAParentReportsTheError) {
    for (const char* id : {"0", "12345", ""}) {
        SCOPED_TRACE(std::string("/p ") + id);
        std::vector<std::string> args = {"/p"};
        if (*id) args.push_back(id);
        Start(args, {}, "");
        bool dialog = false;
        for (int i = 0; i < 1000 && !run_->Ended(); ++i) {
            const auto box = client_.FindWindow("ERROR");
            if (box && box->mapped) {
                dialog = true;
                ChildProcess::Sleep(0.1);
                client_.RequestClose("ERROR");
            }
            ChildProcess::Sleep(0.01);
        }
        ASSERT_TRUE(run_->Wait(5.0)) << run_->Log();
        EXPECT_TRUE(dialog) << "a dialog where a display exists";
        EXPECT_EQ(run_->status(), 1) << run_->Log();
        EXPECT_NE(run_->Log().find("Cannot creat window!"), std::string::npos) << run_->Log();
    }
}

}  // namespace
}  // namespace orv::test
