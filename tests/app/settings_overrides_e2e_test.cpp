// Options on the command line set a setting for that run over the stored one, and leave the
// settings file as it was. The music is the setting seen from outside: its samples reach SDL's
// disk audio device, which writes them to a file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/xvfb.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first second or so of what the device played: the file grows for as long as it plays.
bool HoldsSound(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::string bytes(256 * 1024, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    for (int16_t s : samples) {
        if (s != 0) return true;
    }
    return false;
}

TEST(SettingsOverrides, TheCommandLineWinsOverTheStoredMusicSettingForOneRun) {
    XvfbServer server;
    StartXvfbOrSkip(server, {{320, 240}});
    struct Case {
        const char* stored;
        const char* option;
        bool sound;
    };
    const Case cases[] = {
        {"\"EnableMusic\"=dword:00000000\n", "--music", true},
        {"\"EnableMusic\"=dword:00000001\n", "--no-music", false},
        // The last of two disagreeing options counts.
        {"\"EnableMusic\"=dword:00000001\n", "--music --no-music", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const fs::path home = fs::path(testing::TempDir()) / "settings_overrides";
        fs::remove_all(home);
        fs::create_directories(home / "orvello");
        const fs::path settings = home / "orvello" / "settings.reg";
        std::ofstream(settings) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Brandmoor\\Orvello]\n"
                                << c.stored;
        const std::string before = ReadFile(settings);
        const fs::path raw = home / "music.raw";

        std::vector<std::string> args = {ORVELLO_BIN, "/s", "--data", ORVELLO_DEMO_DIR,
                                         "--verbose"};
        std::istringstream words(c.option);
        for (std::string w; words >> w;) args.push_back(w);
        ChildProcess saver(args,
                           {"XDG_CONFIG_HOME=" + home.string(), "SDL_AUDIODRIVER=disk",
                            "SDL_DISKAUDIOFILE=" + raw.string()},
                           (home / "saver.log").string());
        ASSERT_TRUE(saver.started());
        ASSERT_TRUE(saver.WaitForLog("first scene frame shown", 60.0)) << saver.Log();
        // The music starts before the first frame; the device writes ahead of real time.
        bool sound = false;
        for (int i = 0; i < 50 && !sound; ++i) {
            ChildProcess::Sleep(0.05);
            sound = fs::exists(raw) && HoldsSound(raw);
        }
        EXPECT_EQ(sound, c.sound) << saver.Log();
        saver.Signal(SIGTERM);
        EXPECT_TRUE(saver.Wait(10.0) && saver.status() == 0) << saver.Log();
        EXPECT_EQ(ReadFile(settings), before);
    }
}

}  // namespace
}  // namespace orv::test
