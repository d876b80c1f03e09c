// The Ogg Vorbis loop on stb_vorbis, checked against libvorbisfile's decoding of the same stream
// (tone_fixture.h), and the waveOut music player. Under Wine without a sound card the device
// fails to open; with ALSA_CONFIG_PATH naming a configuration whose default device is ALSA's
// null device, it plays (not in real time).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/vorbis_loop.h"
#include "tests/platform/win32/tone_fixture.h"

namespace orv::platform {
namespace {

using test::kMonoTone;
using test::kStereoTone;
using test::kStereoToneReference;

constexpr size_t kPassFrames = 2000;  // frames in kStereoTone

std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) {
    return std::vector<uint8_t>(data, data + size);
}

std::vector<int16_t> FillInChunks(VorbisLoop& loop, size_t frames, size_t chunk) {
    std::vector<int16_t> out(frames * static_cast<size_t>(loop.channels()), 1234);
    for (size_t at = 0; at < frames; at += chunk) {
        const size_t n = std::min(chunk, frames - at);
        loop.Fill(out.data() + at * static_cast<size_t>(loop.channels()), n);
    }
    return out;
}

// Differences of more than one step from the reference, which is `expected(i)` for sample i.
template <typename Expected>
size_t CountMismatches(const std::vector<int16_t>& got, Expected expected) {
    size_t bad = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - expected(i)) > 1) ++bad;
    return bad;
}

TEST(StbVorbisLoop, DecodesAsLibvorbisfileAndLoopsWithoutAGap) {
    const size_t pass = std::size(kStereoToneReference);
    ASSERT_EQ(pass, kPassFrames * 2);
    // Chunk sizes that end inside a pass, exactly at its end, and across several passes.
    for (const size_t chunk : {size_t{1}, size_t{777}, kPassFrames, size_t{4096 + 3}}) {
        SCOPED_TRACE(chunk);
        VorbisLoop loop;
        std::string error;
        ASSERT_TRUE(loop.Open(kStereoTone, sizeof kStereoTone, 100, &error)) << error;
        EXPECT_EQ(loop.channels(), 2);
        EXPECT_EQ(loop.rate(), 11025);
        const std::vector<int16_t> got = FillInChunks(loop, kPassFrames * 5 / 2, chunk);
        EXPECT_EQ(CountMismatches(got, [&](size_t i) { return kStereoToneReference[i % pass]; }),
                  0u);
        EXPECT_FALSE(loop.failed());
    }
}

TEST(StbVorbisLoop, AppliesTheVolumeAsALinearGain) {
    const size_t pass = std::size(kStereoToneReference);
    struct Case {
        uint32_t volume;
        float gain;
    };
    for (const Case c : {Case{0, 0.0f}, Case{50, 0.5f}, Case{100, 1.0f}, Case{250, 1.0f}}) {
        SCOPED_TRACE(c.volume);
        VorbisLoop loop;
        std::string error;
        ASSERT_TRUE(loop.Open(kStereoTone, sizeof kStereoTone, c.volume, &error)) << error;
        EXPECT_FLOAT_EQ(loop.gain(), c.gain);
        const std::vector<int16_t> got = FillInChunks(loop, kPassFrames, 500);
        EXPECT_EQ(CountMismatches(got,
                                  [&](size_t i) {
                                      return static_cast<int>(
                                          std::lrint(kStereoToneReference[i % pass] * c.gain));
                                  }),
                  0u);
    }
}

// stb_vorbis reads the first link of a chain only: that link plays in a loop, and a second
// link of another format changes nothing.
TEST(StbVorbisLoop, PlaysTheFirstLinkOfAChainedStream) {
    std::vector<uint8_t> chain = Bytes(kStereoTone, sizeof kStereoTone);
    chain.insert(chain.end(), kMonoTone, kMonoTone + sizeof kMonoTone);
    VorbisLoop loop;
    std::string error;
    ASSERT_TRUE(loop.Open(chain.data(), chain.size(), 100, &error)) << error;
    EXPECT_EQ(loop.channels(), 2);
    const size_t pass = std::size(kStereoToneReference);
    const std::vector<int16_t> got = FillInChunks(loop, kPassFrames * 2, 999);
    EXPECT_EQ(CountMismatches(got, [&](size_t i) { return kStereoToneReference[i % pass]; }), 0u);

    VorbisLoop mono;
    ASSERT_TRUE(mono.Open(kMonoTone, sizeof kMonoTone, 100, &error)) << error;
    EXPECT_EQ(mono.channels(), 1);
    EXPECT_EQ(mono.rate(), 8000);
}

TEST(StbVorbisLoop, RefusesWhatIsNotAPlayableStream) {
    const std::vector<uint8_t> stereo = Bytes(kStereoTone, sizeof kStereoTone);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> badMagic = stereo;
    badMagic[0] = 'X';
    const Case cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"damaged capture pattern", badMagic},
        {"identification header only", std::vector<uint8_t>(stereo.begin(), stereo.begin() + 58)},
        {"cut inside the setup header", std::vector<uint8_t>(stereo.begin(), stereo.begin() + 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VorbisLoop loop;
        std::string error;
        EXPECT_FALSE(loop.Open(c.bytes.data(), c.bytes.size(), 100, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(loop.is_open());
        int16_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        loop.Fill(out, 4);  // closed: writes nothing
        EXPECT_EQ(out[0], 1);
    }
    VorbisLoop loop;
    std::string error;
    EXPECT_FALSE(loop.Open(nullptr, 100, 100, &error));
}

// Audio pages overwritten with noise: whatever comes out is bounded, Fill returns, and the
// output keeps its length (silence once the stream gives up).
TEST(StbVorbisLoop, SurvivesDamagedAudio) {
    for (const size_t from : {size_t{600}, size_t{1500}, size_t{3000}}) {
        SCOPED_TRACE(from);
        std::vector<uint8_t> bytes = Bytes(kStereoTone, sizeof kStereoTone);
        for (size_t i = from; i < std::min(from + 300, bytes.size()); ++i)
            bytes[i] = static_cast<uint8_t>(i * 91 + 7);
        VorbisLoop loop;
        std::string error;
        if (!loop.Open(bytes.data(), bytes.size(), 100, &error)) continue;  // refused: fine too
        const std::vector<int16_t> got = FillInChunks(loop, kPassFrames * 4, 1024);
        EXPECT_EQ(got.size(), kPassFrames * 4 * 2);
        if (loop.failed()) {
            EXPECT_EQ(got.back(), 0);
        }
    }
}

bool AudioDeviceExpected() {
    // Set when the test runs with ALSA's null device as Wine's default (see display.cmake).
    char value[8] = {};
    return GetEnvironmentVariableA("ORVELLO_TEST_AUDIO_DEVICE", value, sizeof value) > 0 &&
           value[0] == '1';
}

TEST(MusicPlayer, PlaysUntilStoppedOrFailsWithAReason) {
    MusicPlayer player;
    player.Stop();  // never started: nothing to do
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool started = player.Start(kStereoTone, sizeof kStereoTone, 80, &error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    if (AudioDeviceExpected()) {
        EXPECT_TRUE(started) << error;
    }
    EXPECT_EQ(player.playing(), started);
    if (!started) {
        EXPECT_NE(error.find("audio"), std::string::npos) << error;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Starting again replaces the music playing.
    ASSERT_TRUE(player.Start(kMonoTone, sizeof kMonoTone, 100, &error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto stop = std::chrono::steady_clock::now();
    player.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(2));
    EXPECT_FALSE(player.playing());
    player.Stop();
}

TEST(MusicPlayer, RefusesDataThatIsNotOggVorbisBeforeOpeningADevice) {
    const uint8_t junk[64] = {'O', 'g', 'g', 'S'};
    MusicPlayer player;
    std::string error;
    EXPECT_FALSE(player.Start(junk, sizeof junk, 100, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(player.playing());
    // A failed start stops what played before.
    if (player.Start(kStereoTone, sizeof kStereoTone, 100, &error)) {
        EXPECT_FALSE(player.Start(junk, sizeof junk, 100, &error));
        EXPECT_FALSE(player.playing());
    }
}

}  // namespace
}  // namespace orv::platform
