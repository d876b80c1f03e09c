#include "platform/vorbis_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/vorbis_tone.h"

namespace orv::platform {
namespace {

using test::DecodeReference;
using test::EncodeTone;
using test::ToneSpec;

// Fills `total_frames` frames in calls of `chunk` frames, as an audio callback would.
std::vector<int16_t> Play(VorbisLoop& music, size_t total_frames, size_t chunk) {
    const size_t channels = static_cast<size_t>(music.channels());
    std::vector<int16_t> out(total_frames * channels, 12345);
    for (size_t at = 0; at < total_frames; at += chunk)
        music.Fill(out.data() + at * channels, std::min(chunk, total_frames - at));
    return out;
}

// `pass` repeated until `samples` values.
std::vector<int16_t> Looped(const std::vector<int16_t>& pass, size_t samples) {
    std::vector<int16_t> out;
    while (out.size() < samples)
        out.insert(out.end(), pass.begin(),
                   pass.begin() + static_cast<long>(std::min(pass.size(), samples - out.size())));
    return out;
}

struct LoopCase {
    const char* name;
    ToneSpec tone;
    size_t chunk;       // frames per Fill
    double keep = 1.0;  // fraction of the audio's bytes kept
    long chained = 0;   // frames of a second stream of the same format appended to the first
};

class VorbisLoopPlays : public testing::TestWithParam<LoopCase> {};

// Two and a half passes: the sample after the last one of a pass is the first one, every time,
// however the passes fall across the buffers asked for.
TEST_P(VorbisLoopPlays, EveryPassFollowsTheLastWithoutAGap) {
    const LoopCase& c = GetParam();
    std::vector<uint8_t> bytes = EncodeTone(c.tone);
    ASSERT_FALSE(bytes.empty());
    const size_t audio = test::AudioOffset(bytes);
    bytes.resize(audio + static_cast<size_t>(static_cast<double>(bytes.size() - audio) * c.keep));
    if (c.chained > 0) {
        ToneSpec second = c.tone;
        second.frames = c.chained;
        second.serial = c.tone.serial + 1;
        const std::vector<uint8_t> more = EncodeTone(second);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    const std::vector<int16_t> pass = DecodeReference(bytes);
    ASSERT_FALSE(pass.empty());

    VorbisLoop music;
    std::string error;
    ASSERT_TRUE(music.Open(bytes.data(), bytes.size(), 100, &error)) << error;
    EXPECT_EQ(music.channels(), c.tone.channels);
    EXPECT_EQ(music.rate(), c.tone.rate);
    const size_t frames = pass.size() / static_cast<size_t>(c.tone.channels);
    if (c.keep == 1.0) {
        EXPECT_EQ(frames, static_cast<size_t>(c.tone.frames + c.chained));
    }

    const std::vector<int16_t> played = Play(music, frames * 5 / 2, c.chunk);
    ASSERT_EQ(played, Looped(pass, played.size()));
    EXPECT_FALSE(music.failed());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, VorbisLoopPlays,
    testing::Values(LoopCase{"stereo_44k", {2, 44100, 11025}, 4096},
                    LoopCase{"mono_22k", {1, 22050, 5000}, 1000},
                    LoopCase{"single_frames", {1, 8000, 300}, 1},
                    LoopCase{"buffer_larger_than_the_stream", {2, 48000, 700}, 16384},
                    // Cut in the middle of its audio: what is left plays, then the start follows.
                    LoopCase{"cut_short", {2, 44100, 44100}, 4096, 0.6},
                    // Two streams one after the other (concatenated files) play as one.
                    LoopCase{"chained", {1, 22050, 3000}, 700, 1.0, 1500}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// The volume is a linear gain on the decoded samples; above 100 the stream plays as recorded.
TEST(VorbisLoop, VolumeScalesTheSamples) {
    const std::vector<uint8_t> bytes = EncodeTone({2, 44100, 4410});
    const std::vector<int16_t> full = DecodeReference(bytes);
    ASSERT_FALSE(full.empty());
    const struct {
        uint32_t volume;
        double gain;
    } cases[] = {{0, 0.0}, {50, 0.5}, {25, 0.25}, {100, 1.0}, {101, 1.0}, {4000000000u, 1.0}};
    for (const auto& c : cases) {
        VorbisLoop music;
        std::string error;
        ASSERT_TRUE(music.Open(bytes.data(), bytes.size(), c.volume, &error)) << error;
        EXPECT_EQ(music.gain(), static_cast<float>(c.gain));
        const std::vector<int16_t> played = Play(music, full.size() / 2, 4096);
        int worst = 0;
        for (size_t i = 0; i < full.size(); ++i)
            worst = std::max(worst,
                             std::abs(played[i] - static_cast<int>(std::lrint(full[i] * c.gain))));
        EXPECT_LE(worst, 1) << "volume " << c.volume;
    }
}

// Bytes that are not a playable stream are refused with a reason, and the loop stays closed.
TEST(VorbisLoop, RefusesWhatItCannotPlay) {
    const std::vector<uint8_t> good = EncodeTone({2, 44100, 11025});
    const auto prefix = [&](size_t n) {
        return std::vector<uint8_t>(good.begin(), good.begin() + n);
    };
    std::vector<uint8_t> noise(5000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    std::vector<uint8_t> ogg_then_noise = noise;
    std::copy(good.begin(), good.begin() + 27, ogg_then_noise.begin());
    std::vector<uint8_t> chained_mono_stereo = EncodeTone({1, 44100, 2000, 0, 99});
    chained_mono_stereo.insert(chained_mono_stereo.end(), good.begin(), good.end());

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"noise", noise},
        {"a page header then noise", ogg_then_noise},
        {"the first page cut", prefix(40)},
        {"the headers cut", prefix(good.size() / 8)},
        {"headers but no audio", EncodeTone({2, 44100, 0})},
        {"three channels", EncodeTone({3, 44100, 2000})},
        {"a mono stream chained to a stereo one", chained_mono_stereo},
        {"a rate of 1 Hz", EncodeTone({2, 44100, 2000, 1})},
        {"a rate of 4 GHz", EncodeTone({2, 44100, 2000, 4000000000u})},
    };
    for (const auto& c : cases) {
        VorbisLoop music;
        std::string error;
        EXPECT_FALSE(music.Open(c.bytes.data(), c.bytes.size(), 100, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(music.is_open()) << c.what;
        int16_t untouched = 7;
        music.Fill(&untouched, 1);
        EXPECT_EQ(untouched, 7) << c.what;
    }
}

// Damage inside the audio: decoding skips the damaged pages and the loop goes on, within a
// bounded time per buffer.
TEST(VorbisLoop, DamagedAudioStillLoops) {
    std::vector<uint8_t> bytes = EncodeTone({2, 44100, 44100});
    const std::vector<int16_t> clean = DecodeReference(bytes);
    const size_t middle = (test::AudioOffset(bytes) + bytes.size()) / 2;
    for (size_t i = middle; i < middle + 200; ++i) bytes[i] ^= 0x5a;

    VorbisLoop music;
    std::string error;
    ASSERT_TRUE(music.Open(bytes.data(), bytes.size(), 100, &error)) << error;
    const auto begin = std::chrono::steady_clock::now();
    const std::vector<int16_t> played = Play(music, 44100 * 4, 4096);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FALSE(music.failed());

    // Every pass begins with the stream's clean start.
    const std::vector<int16_t> start(clean.begin(), clean.begin() + 200);
    int passes = 0;
    for (auto at = played.begin();
         (at = std::search(at, played.end(), start.begin(), start.end())) != played.end(); ++at)
        ++passes;
    EXPECT_GE(passes, 4);
}

// Open on an open loop replaces its stream; Close makes it a closed loop again.
TEST(VorbisLoop, ReopensAndCloses) {
    const std::vector<uint8_t> mono = EncodeTone({1, 22050, 3000});
    const std::vector<uint8_t> stereo = EncodeTone({2, 44100, 3000});
    VorbisLoop music;
    std::string error;
    ASSERT_TRUE(music.Open(mono.data(), mono.size(), 100, &error)) << error;
    ASSERT_TRUE(music.Open(stereo.data(), stereo.size(), 100, &error)) << error;
    EXPECT_EQ(music.channels(), 2);
    EXPECT_EQ(Play(music, 3000, 512), DecodeReference(stereo));
    music.Close();
    EXPECT_FALSE(music.is_open());
    EXPECT_EQ(music.channels(), 0);
    music.Close();
}

}  // namespace
}  // namespace orv::platform
