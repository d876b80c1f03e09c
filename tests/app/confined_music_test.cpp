// Music decoded by a real confined helper (this test program, started again by the runner): the
// loop it hands back against the in-process decoder, streams it refuses, and the limit on the
// loop's size.
#include "app/confined_music.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/confined_helper.h"
#include "core/services.h"
#include "tests/support/confined_runner.h"
#include "platform/pcm_loop.h"
#include "platform/vorbis_loop.h"
#include "tests/support/vorbis_tone.h"

namespace orv {
namespace {

using ConfinedMusic = test::WithConfinedRunner;

// What the in-process player hears: `frames` frames of the looping decoder.
std::vector<int16_t> PlayedInProcess(const std::vector<uint8_t>& bytes, uint32_t volume,
                                     size_t frames) {
    platform::VorbisLoop loop;
    std::string error;
    EXPECT_TRUE(loop.Open(bytes.data(), bytes.size(), volume, &error)) << error;
    std::vector<int16_t> out(frames * static_cast<size_t>(loop.channels()));
    for (size_t at = 0; at < frames; at += 1000) {
        loop.Fill(out.data() + at * static_cast<size_t>(loop.channels()),
                  std::min<size_t>(1000, frames - at));
    }
    return out;
}

// The decoded loop, played round and round, is sample for sample what the in-process decoder
// plays: the same gain and rounding, and the joint at the same place.
TEST_F(ConfinedMusic, TheLoopPlaysAsTheInProcessDecoderDoes) {
    const struct {
        test::ToneSpec tone;
        uint32_t volume;
    } cases[] = {
        {{2, 22050, 5000}, 100},
        {{2, 44100, 20000}, 37},
        {{1, 8000, 3001}, 250},  // plays as 100
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tone.channels << " channels, volume " << c.volume);
        const std::vector<uint8_t> bytes = test::EncodeTone(c.tone);
        const size_t pass_frames =
            test::DecodeReference(bytes).size() / static_cast<size_t>(c.tone.channels);
        ASSERT_GT(pass_frames, 0u);

        DecodedMusic music;
        std::string error;
        ASSERT_TRUE(DecodeMusicConfined(bytes.data(), bytes.size(), c.volume, &music, &error))
            << error;
        EXPECT_EQ(music.channels, c.tone.channels);
        EXPECT_EQ(music.rate, c.tone.rate);
        EXPECT_EQ(music.samples.size(), pass_frames * static_cast<size_t>(c.tone.channels));

        const size_t frames = pass_frames * 5 / 2;
        platform::PcmLoop looped;
        ASSERT_TRUE(looped.Open(music.samples, music.channels, music.rate, &error)) << error;
        std::vector<int16_t> played(frames * static_cast<size_t>(music.channels));
        for (size_t at = 0; at < frames; at += 777) {
            looped.Fill(played.data() + at * static_cast<size_t>(music.channels),
                        std::min<size_t>(777, frames - at));
        }
        EXPECT_EQ(played, PlayedInProcess(bytes, c.volume, frames));
    }
}

// Whatever the bytes, the caller gets a reason and goes on; the decoder's own reason comes
// through where it gives one.
TEST_F(ConfinedMusic, StreamsTheDecoderRefusesFailWithTheReason) {
    const std::vector<uint8_t> stereo = test::EncodeTone({2, 22050, 5000});
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> bad_magic = stereo;
    bad_magic[0] = 'X';
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not Ogg Vorbis data"},
        {"garbage", garbage, ""},
        {"damaged capture pattern", bad_magic, ""},
        {"identification header only", {stereo.begin(), stereo.begin() + 58}, ""},
        {"cut inside the setup header", {stereo.begin(), stereo.begin() + 400}, ""},
        {"three channels", test::EncodeTone({3, 22050, 2000}), "3 channels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedMusic music;
        std::string error;
        EXPECT_FALSE(DecodeMusicConfined(c.bytes.data(), c.bytes.size(), 100, &music, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(music.samples.empty());
    }
}

// The loop must fit in the room the caller gives it: one sample short is refused, the exact
// size is taken.
TEST_F(ConfinedMusic, ALoopLargerThanTheLimitIsRefused) {
    const std::vector<uint8_t> bytes = test::EncodeTone({2, 22050, 30000});
    const size_t pass_bytes = test::DecodeReference(bytes).size() * sizeof(int16_t);
    DecodedMusic music;
    std::string error;
    EXPECT_FALSE(
        DecodeMusicConfined(bytes.data(), bytes.size(), 100, &music, &error, pass_bytes - 2));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    EXPECT_TRUE(music.samples.empty());
    EXPECT_TRUE(DecodeMusicConfined(bytes.data(), bytes.size(), 100, &music, &error, pass_bytes))
        << error;
    EXPECT_EQ(music.samples.size() * sizeof(int16_t), pass_bytes);
}

// The helper's own checks: output it cannot fit, and the header it writes first.
TEST(DecodeMusicWork, WritesTheHeaderThenTheSamplesWithinTheCapacity) {
    const std::vector<uint8_t> bytes = test::EncodeTone({1, 8000, 3000});
    ConfinedJob job;
    job.input = bytes;
    job.parameters[0] = 100;
    std::vector<unsigned char> out;
    const ConfinedWrite write = [&](const void* p, size_t n) {
        out.insert(out.end(), static_cast<const unsigned char*>(p),
                   static_cast<const unsigned char*>(p) + n);
        return true;
    };
    job.capacity = kDecodedMusicHeaderSize - 1;
    EXPECT_EQ(DecodeMusicWork(job, write), kMusicTooLong);
    out.clear();
    job.capacity = kMaxDecodedMusicBytes;
    ASSERT_EQ(DecodeMusicWork(job, write), 0);
    ASSERT_GE(out.size(), kDecodedMusicHeaderSize);
    const unsigned char header[kDecodedMusicHeaderSize] = {'O', 'r', 'v', 'M', 1, 0, 0, 0,
                                                           0x40, 0x1f, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out.data(), header, sizeof header), 0);
    EXPECT_EQ(out.size() - kDecodedMusicHeaderSize,
              test::DecodeReference(bytes).size() * sizeof(int16_t));
}

TEST(DecodeMusicConfined, WithoutARunnerTheMusicIsRefused) {
    const ScopedServices none{Services{}};
    const std::vector<uint8_t> bytes = test::EncodeTone({1, 8000, 3000});
    DecodedMusic music;
    std::string error;
    EXPECT_FALSE(DecodeMusicConfined(bytes.data(), bytes.size(), 100, &music, &error));
    EXPECT_NE(error.find("confined helper"), std::string::npos) << error;
}

}  // namespace
}  // namespace orv
