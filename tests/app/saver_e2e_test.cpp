// The saver as a user meets it: the real program on a private X server, with injected input.
// It starts on the demo scene, shows it, and ends on the inputs that should end it and only on
// those; it puts back what it changed and leaves the settings file alone.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vorbis_loop.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;


class Saver : public ::testing::Test {
protected:
    void SetUp() override {
        StartXvfbOrSkip(server_, {{kWidth, kHeight}});
        Prepare();
    }

    // A fresh settings folder and log for every run.
    void Prepare() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        home_ = fs::path(testing::TempDir()) / (std::string("saver_") + info->name());
        fs::remove_all(home_);
        fs::create_directories(home_ / "orvello");
        std::string error;
        ASSERT_TRUE(client_.Open(&error)) << error;
    }

    void WriteSettings(const std::string& values) {
        std::ofstream(home_ / "orvello" / "settings.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Brandmoor\\Orvello]\n"
            << values;
    }

    // Starts the saver and waits until it shows its first scene frame.
    void Start(std::vector<std::string> env = {}) {
        env.push_back("XDG_CONFIG_HOME=" + home_.string());
        bool has_audio = false;
        for (const std::string& e : env) has_audio |= e.rfind("SDL_AUDIODRIVER=", 0) == 0;
        if (!has_audio) env.push_back("SDL_AUDIODRIVER=dummy");
        saver_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ORVELLO_BIN, "/s", "--data", ORVELLO_DEMO_DIR, "--verbose"},
            env, (home_ / "saver.log").string());
        ASSERT_TRUE(saver_->started());
        ASSERT_TRUE(saver_->WaitForLog("first scene frame shown", 60.0)) << saver_->Log();
        ChildProcess::Sleep(0.3);  // a few frames on the screen
    }

    // Waits for the saver to end; true when it did within `seconds` with status 0.
    bool EndsWithin(double seconds) {
        const bool ended = saver_->Wait(seconds);
        return ended && saver_->status() == 0;
    }

    bool StillRunningAfter(double seconds) { return !saver_->Wait(seconds); }

    XvfbServer server_;
    XClient client_;
    fs::path home_;
    std::unique_ptr<ChildProcess> saver_;
};

TEST_F(Saver, ShowsTheSceneAndEndsOnAKeyPress) {
    Start();
    const Screenshot shot = client_.ReadRoot();
    KeepScreenshot(shot, "saver_scene");
    EXPECT_GT(shot.CountOther(0, 0, kWidth, kHeight, 0x000000), kWidth * kHeight / 20)
        << "the scene is on the screen, not a black window";
    EXPECT_FALSE(client_.CursorVisible()) << "the cursor is hidden over the saver";
    ASSERT_TRUE(client_.TypeKey("a"));
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << saver_->status() << "\n" << saver_->Log();
    EXPECT_NE(saver_->Log().find("first loading-screen frame shown"), std::string::npos)
        << "the loading screen was shown while the scene loaded";
}

TEST_F(Saver, EndsOnTheLeftOrRightButton) {
    for (int button : {1, 3}) {
        Start();
        ASSERT_TRUE(client_.Click(button));
        EXPECT_TRUE(EndsWithin(kEndSeconds)) << "button " << button << "\n" << saver_->Log();
    }
}

TEST_F(Saver, KeepsRunningOnInputThatIsNotForIt) {
    Start();
    ASSERT_TRUE(client_.Click(2));                 // middle button
    ASSERT_TRUE(client_.Click(4));                 // the wheel
    ASSERT_TRUE(client_.TypeKey("F4", {"Alt_L"}));  // Alt+F4
    ASSERT_TRUE(client_.TypeKey("x", {"Alt_L"}));
    ASSERT_TRUE(client_.TypeKey("F10"));
    client_.RequestClose("Orvello");  // a window manager's close button
    client_.MoveTo(kWidth - 1, kHeight - 1);  // MouseExit is off
    EXPECT_TRUE(StillRunningAfter(1.5)) << saver_->Log();
    ASSERT_TRUE(client_.TypeKey("Escape"));
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << saver_->Log();
}

TEST_F(Saver, WithMouseExitRightwardTravelEndsItAndLeftwardDoesNot) {
    WriteSettings("\"MouseExit\"=dword:00000001\n");
    Start();
    // Leftward movement, however much, never ends the run.
    for (int i = 0; i < 5; ++i) {
        client_.MoveTo(kWidth / 2 - 60, kHeight / 2);
        ChildProcess::Sleep(0.1);
    }
    EXPECT_TRUE(StillRunningAfter(1.0)) << saver_->Log();
    // 40 pixels to the right of the centre: 12 units of travel, more than 7.
    client_.MoveTo(kWidth / 2 + 40, kHeight / 2);
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << saver_->Log();
}

TEST_F(Saver, SigtermEndsItCleanly) {
    Start();
    saver_->Signal(SIGTERM);
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << saver_->status() << "\n" << saver_->Log();
    EXPECT_TRUE(client_.CursorVisible() || !client_.FindWindow("Orvello"))
        << "no window of the saver is left";
}

TEST_F(Saver, LeavesTheSettingsFileAsItWas) {
    const std::string settings =
        "\"ShowClock\"=dword:00000000\n\"Speed\"=dword:000000c8\n\"Unknown\"=\"kept\"\n";
    WriteSettings(settings);
    const std::string before = ReadWholeFile(home_ / "orvello" / "settings.reg");
    Start();
    ASSERT_TRUE(client_.TypeKey("a"));
    ASSERT_TRUE(EndsWithin(kEndSeconds)) << saver_->Log();
    EXPECT_EQ(ReadWholeFile(home_ / "orvello" / "settings.reg"), before);
}

TEST_F(Saver, RunsInSilenceWithoutAnAudioDevice) {
    Start({"SDL_AUDIODRIVER=no-such-driver"});
    ASSERT_TRUE(client_.TypeKey("a"));
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << saver_->Log();
    const std::string log = saver_->Log();
    const size_t first = log.find("no music");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("no music", first + 1), std::string::npos) << "one warning only\n" << log;
}

// The music as the audio device gets it: the decoded "music.ogg", looped, at the volume set.
TEST_F(Saver, PlaysTheMusicLoopedAtTheVolumeSet) {
    WriteSettings("\"Volume\"=dword:00000032\n");  // 50
    const fs::path out = home_ / "music.raw";
    Start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out.string(), "SDL_DISKAUDIODELAY=0"});

    const std::string music = ReadWholeFile(ORVELLO_DEMO_MUSIC);
    platform::VorbisLoop reference;
    std::string error;
    ASSERT_TRUE(reference.Open(reinterpret_cast<const uint8_t*>(music.data()), music.size(), 50,
                               &error))
        << error;
    const int channels = reference.channels();
    // More than one pass of the 24-second music.
    const uintmax_t wanted = static_cast<uintmax_t>(reference.rate()) * 30 * channels * 2;
    for (int i = 0; i < 600 && (!fs::exists(out) || fs::file_size(out) < wanted); ++i)
        ChildProcess::Sleep(0.05);
    ASSERT_TRUE(client_.TypeKey("a"));
    ASSERT_TRUE(EndsWithin(2.0)) << saver_->Log();

    // The device kept writing until the saver ended: the first passes are enough.
    std::ifstream played_file(out, std::ios::binary);
    std::string raw(static_cast<size_t>(wanted * 2), '\0');
    played_file.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    raw.resize(static_cast<size_t>(played_file.gcount()));
    std::vector<int16_t> played(raw.size() / 2);
    std::memcpy(played.data(), raw.data(), played.size() * 2);
    // The device plays silence until the music starts; the music's own first samples may be
    // silent too: compare from the first sound on.
    size_t lead = 0;
    while (lead < played.size() && played[lead] == 0) ++lead;
    lead -= lead % static_cast<size_t>(channels);
    ASSERT_GE(played.size() - lead, wanted / 2) << "more than one pass was played";

    std::vector<int16_t> expected(played.size() - lead + 1024);
    reference.Fill(expected.data(), expected.size() / static_cast<size_t>(channels));
    size_t start = 0;
    while (start < expected.size() && expected[start] == 0) ++start;
    start -= start % static_cast<size_t>(channels);
    size_t mismatches = 0;
    for (size_t i = 0; lead + i < played.size() && start + i < expected.size(); ++i) {
        if (std::abs(played[lead + i] - expected[start + i]) > 1 && ++mismatches <= 5)
            ADD_FAILURE() << "sample " << i << ": " << played[lead + i] << " instead of "
                          << expected[start + i];
    }
    EXPECT_EQ(mismatches, 0u);
}

// The user's ramp (a calibration, a night light) is back after the run, however it ends.
TEST_F(Saver, PutsBackTheUsersGammaRamp) {
    std::vector<uint16_t> calibration(3 * 256);
    for (size_t i = 0; i < calibration.size(); ++i)
        calibration[i] = static_cast<uint16_t>((i % 256) * 200 + (i / 256) * 7);
    WriteSettings("\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:00000050\n");  // 80
    for (int how : {SIGTERM, 0}) {
        ASSERT_TRUE(client_.LoadGamma(calibration));
        Start();
        EXPECT_NE(client_.ReadGamma(), calibration) << "the saver's brightness is in force";
        if (how) {
            saver_->Signal(how);
        } else {
            ASSERT_TRUE(client_.TypeKey("a"));
        }
        ASSERT_TRUE(EndsWithin(kEndSeconds)) << saver_->Log();
        EXPECT_EQ(client_.ReadGamma(), calibration) << (how ? "after SIGTERM" : "after a key");
    }
}

// With UseDesktop off the saver switches to Width x Height, and back at the end.
TEST_F(Saver, SwitchesTheDisplayModeAndPutsItBack) {
    ASSERT_TRUE(client_.AddMode(kWidth / 2, kHeight / 2));
    WriteSettings("\"UseDesktop\"=dword:00000000\n\"Width\"=dword:000000a0\n"
                  "\"Height\"=dword:00000078\n");  // 160 x 120
    Start();
    int w = 0, h = 0;
    ASSERT_TRUE(client_.CurrentMode(&w, &h));
    EXPECT_EQ(w, kWidth / 2);
    EXPECT_EQ(h, kHeight / 2);
    ASSERT_TRUE(client_.TypeKey("a"));
    ASSERT_TRUE(EndsWithin(kEndSeconds)) << saver_->Log();
    ASSERT_TRUE(client_.CurrentMode(&w, &h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
}

// Xvfb lays every Xinerama screen at the origin, so the screens overlap: a larger second screen
// shows the black window around the scene's.
class SaverOnTwoDisplays : public Saver {
protected:
    void SetUp() override {
        StartXvfbOrSkip(server_, {{kWidth, kHeight}, {2 * kWidth, 2 * kHeight}}, /*xinerama=*/true);
        Prepare();
    }
};

TEST_F(SaverOnTwoDisplays, TheSecondDisplayGetsABlackWindow) {
    Start();
    const Screenshot shot = client_.ReadRoot();
    KeepScreenshot(shot, "saver_two_displays");
    ASSERT_GE(shot.width, 2 * kWidth);
    ASSERT_GE(shot.height, 2 * kHeight);
    EXPECT_GT(shot.CountOther(0, 0, kWidth, kHeight, 0x000000), kWidth * kHeight / 20)
        << "the scene on the first display";
    EXPECT_EQ(shot.CountOther(kWidth, 0, 2 * kWidth, 2 * kHeight, 0x000000), 0)
        << "black on the rest of the second";
    EXPECT_EQ(shot.CountOther(0, kHeight, kWidth, 2 * kHeight, 0x000000), 0);
    ASSERT_TRUE(client_.TypeKey("a"));
    EXPECT_TRUE(EndsWithin(kEndSeconds)) << saver_->Log();
}

}  // namespace
}  // namespace orv::test
