// The music player through SDL's audio drivers. Each test runs in a process of its own, so the
// driver chosen through the environment holds for that test only.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/vorbis_tone.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

std::vector<int16_t> ReadSamples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The disk driver writes every buffer the device plays to a file, as fast as they are made.
TEST(MusicPlayer, PlaysTheStreamLoopedAtTheVolumeSet) {
    const fs::path file = fs::path(testing::TempDir()) / "music_player_disk.raw";
    fs::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    const std::vector<uint8_t> bytes = test::EncodeTone({2, 22050, 5000});
    const std::vector<int16_t> pass = test::DecodeReference(bytes);
    ASSERT_EQ(pass.size(), 5000u * 2);

    MusicPlayer player;
    std::string error;
    ASSERT_TRUE(player.Start(bytes.data(), bytes.size(), 50, &error)) << error;
    EXPECT_TRUE(player.playing());
    const uintmax_t wanted = pass.size() * 2 * 4;  // four passes' worth of bytes
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while ((!fs::exists(file) || fs::file_size(file, ec) < wanted) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    player.Stop();
    EXPECT_FALSE(player.playing());
    player.Stop();

    // Buffers played before the device was unpaused are silence; the music starts loud.
    std::vector<int16_t> played = ReadSamples(file);
    size_t lead = 0;
    while (lead + 1 < played.size() && played[lead] == 0 && played[lead + 1] == 0) lead += 2;
    played.erase(played.begin(), played.begin() + static_cast<long>(lead));
    ASSERT_GE(played.size(), pass.size() * 3);

    size_t mismatches = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        const int expected = static_cast<int>(std::lrint(pass[i % pass.size()] * 0.5));
        if (std::abs(played[i] - expected) > 1 && ++mismatches <= 5)
            ADD_FAILURE() << "sample " << i << " (pass " << i / pass.size() << "): " << played[i]
                          << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0u);
    fs::remove(file);
}

// Decoded music goes to the device exactly as given, looped without a gap. The loop is not a
// whole number of device buffers, so the joints fall inside buffers.
TEST(MusicPlayer, PlaysDecodedSamplesLoopedAsTheyAre) {
    const fs::path file = fs::path(testing::TempDir()) / "music_player_samples.raw";
    fs::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    constexpr size_t kFrames = 3001;
    std::vector<int16_t> loop(kFrames * 2);
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] = static_cast<int16_t>(1 + static_cast<int>(i * 7919 % 60000) - 30000);
    loop[0] = 12345;  // never zero: the recording's leading silence is cut off below

    MusicPlayer player;
    std::string error;
    ASSERT_TRUE(player.StartSamples(loop, 2, 22050, &error)) << error;
    EXPECT_TRUE(player.playing());
    const uintmax_t wanted = loop.size() * 2 * 4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while ((!fs::exists(file) || fs::file_size(file, ec) < wanted) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    player.Stop();
    EXPECT_FALSE(player.playing());

    std::vector<int16_t> played = ReadSamples(file);
    size_t lead = 0;
    while (lead + 1 < played.size() && played[lead] == 0 && played[lead + 1] == 0) lead += 2;
    played.erase(played.begin(), played.begin() + static_cast<long>(lead));
    ASSERT_GE(played.size(), loop.size() * 3);
    size_t mismatches = 0;
    for (size_t i = 0; i < played.size(); ++i)
        if (played[i] != loop[i % loop.size()] && ++mismatches <= 5)
            ADD_FAILURE() << "sample " << i << ": " << played[i] << " instead of "
                          << loop[i % loop.size()];
    EXPECT_EQ(mismatches, 0u);
    fs::remove(file);
}

// Samples the players would not play are refused before any device is opened.
TEST(MusicPlayer, RefusesDecodedSamplesOfAnUnplayableShape) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const struct {
        const char* what;
        size_t values;
        int channels;
        long rate;
    } cases[] = {
        {"no channels", 100, 0, 22050}, {"three channels", 99, 3, 22050},
        {"rate too low", 100, 2, 999},  {"rate too high", 100, 2, 384001},
        {"no samples", 0, 2, 22050},    {"a partial last frame", 101, 2, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MusicPlayer player;
        std::string error;
        EXPECT_FALSE(
            player.StartSamples(std::vector<int16_t>(c.values, 5), c.channels, c.rate, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(player.playing());
    }
    MusicPlayer player;
    std::string error;
    EXPECT_TRUE(player.StartSamples(std::vector<int16_t>(100, 5), 1, 1000, &error)) << error;
}

// With no way to play sound, Start says why, prints nothing and leaves nothing to stop.
TEST(MusicPlayer, WithoutAnAudioDeviceStartFailsQuietly) {
    const std::vector<uint8_t> bytes = test::EncodeTone({2, 22050, 2000});
    const struct {
        const char* driver;
        const char* device;
    } cases[] = {
        {"no-such-driver", ""},
        {"alsa", "orvello-no-such-device"},  // fails inside alsa-lib, which likes to print
    };
    for (const auto& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("AUDIODEV", c.device, 1);
        MusicPlayer player;
        player.Stop();
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(player.Start(bytes.data(), bytes.size(), 100, &error)) << c.driver;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.driver;
        EXPECT_NE(error.find("audio"), std::string::npos) << error;
        EXPECT_FALSE(player.playing());
        player.Stop();
        player.Stop();
    }
}

// Bad data is refused before any device is opened; the player can start again afterwards.
TEST(MusicPlayer, RefusesBadDataAndStartsAgain) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<uint8_t> junk(3000, 0x4f);
    const std::vector<uint8_t> bytes = test::EncodeTone({1, 22050, 2000});
    MusicPlayer player;
    std::string error;
    EXPECT_FALSE(player.Start(junk.data(), junk.size(), 100, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(player.playing());
    error.clear();
    ASSERT_TRUE(player.Start(bytes.data(), bytes.size(), 100, &error)) << error;
    ASSERT_TRUE(player.Start(bytes.data(), bytes.size(), 30, &error)) << error;
    EXPECT_TRUE(player.playing());
}

}  // namespace
}  // namespace orv::platform
