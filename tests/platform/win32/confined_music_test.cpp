// Music decoded by a real confined helper under Windows (this test program, started again by the
// runner, decoding with stb_vorbis) and played from memory by the waveOut player. Under Wine
// without a sound card the device fails to open; with ALSA_CONFIG_PATH naming a configuration
// whose default device is ALSA's null device, it plays (not in real time).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/confined_helper.h"
#include "app/confined_music.h"
#include "core/services.h"
#include "tests/support/confined_runner.h"
#include "platform/audio.h"
#include "tests/platform/win32/tone_fixture.h"

namespace orv {
namespace {

using ConfinedMusic = test::WithConfinedRunner;

bool AudioDeviceExpected() {
    char value[8] = {};
    return GetEnvironmentVariableA("ORVELLO_TEST_AUDIO_DEVICE", value, sizeof value) > 0 &&
           value[0] == '1';
}

TEST_F(ConfinedMusic, TheHelperDecodesTheWholeLoopAsLibvorbisfileDoes) {
    // The program relies on this: its own decoder is not given the archive's bytes.
    EXPECT_FALSE(platform::MusicPlayer::StartDecodesSafely());
    DecodedMusic music;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        DecodeMusicConfined(test::kStereoTone, sizeof test::kStereoTone, 100, &music, &error))
        << error;
    const double ms = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    RecordProperty("decode_ms", static_cast<int>(ms));
    EXPECT_EQ(music.channels, 2);
    EXPECT_EQ(music.rate, 11025);
    ASSERT_EQ(music.samples.size(), std::size(test::kStereoToneReference));
    size_t off = 0;
    for (size_t i = 0; i < music.samples.size(); ++i)
        if (std::abs(music.samples[i] - test::kStereoToneReference[i]) > 1) ++off;
    EXPECT_EQ(off, 0u);
}

TEST_F(ConfinedMusic, StreamsTheDecoderRefusesFailWithAReason) {
    std::vector<uint8_t> garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> cut(test::kStereoTone, test::kStereoTone + 400);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"empty", {}}, {"garbage", garbage}, {"cut inside the setup header", cut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedMusic music;
        std::string error;
        EXPECT_FALSE(DecodeMusicConfined(c.bytes.data(), c.bytes.size(), 100, &music, &error));
        EXPECT_FALSE(error.empty());
    }
    // A loop larger than the room given is refused.
    DecodedMusic music;
    std::string error;
    EXPECT_FALSE(DecodeMusicConfined(test::kStereoTone, sizeof test::kStereoTone, 100, &music,
                                     &error, std::size(test::kStereoToneReference) * 2 - 2));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

TEST_F(ConfinedMusic, ThePlayerPlaysTheDecodedLoopOrFailsWithAReason) {
    DecodedMusic music;
    std::string error;
    ASSERT_TRUE(
        DecodeMusicConfined(test::kStereoTone, sizeof test::kStereoTone, 80, &music, &error))
        << error;
    platform::MusicPlayer player;
    const bool started =
        player.StartSamples(std::move(music.samples), music.channels, music.rate, &error);
    if (AudioDeviceExpected()) {
        EXPECT_TRUE(started) << error;
    }
    EXPECT_EQ(player.playing(), started);
    if (!started) {
        EXPECT_NE(error.find("audio"), std::string::npos) << error;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stop = std::chrono::steady_clock::now();
    player.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(2));
    EXPECT_FALSE(player.playing());
}

}  // namespace
}  // namespace orv
