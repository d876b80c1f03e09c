// Decoded music held in memory, read as an endless loop: the players' source for
// MusicPlayer::StartSamples, beside VorbisLoop for streams they decode themselves. Backend-free
// and header-only, like the data it holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/vorbis_loop.h"

namespace orv::platform {

class PcmLoop {
  public:
    // Takes one loop of interleaved frames. False, with the reason in *error, for what the
    // players would not play: a format VorbisLoop refuses, no frames, or a partial last frame.
    bool Open(std::vector<int16_t> samples, int channels, long rate, std::string* error) {
        if (channels < 1 || channels > VorbisLoop::kMaxChannels) {
            *error = std::to_string(channels) + " channels (only mono and stereo are played)";
            return false;
        }
        if (rate < VorbisLoop::kMinRate || rate > VorbisLoop::kMaxRate) {
            *error = "sample rate " + std::to_string(rate) + " Hz is out of range";
            return false;
        }
        if (samples.empty() || samples.size() % static_cast<size_t>(channels) != 0) {
            *error = samples.empty() ? "the music holds no samples"
                                     : "the music ends inside a frame";
            return false;
        }
        samples_ = std::move(samples);
        channels_ = channels;
        rate_ = rate;
        at_ = 0;
        return true;
    }

    int channels() const { return channels_; }
    long rate() const { return rate_; }

    // Writes the next `frames` frames, going on from the first frame after the last one.
    void Fill(int16_t* out, size_t frames) {
        size_t values = frames * static_cast<size_t>(channels_);
        while (values > 0 && !samples_.empty()) {
            const size_t n = std::min(values, samples_.size() - at_);
            std::copy_n(samples_.data() + at_, n, out);
            out += n;
            values -= n;
            at_ = at_ + n == samples_.size() ? 0 : at_ + n;
        }
    }

  private:
    std::vector<int16_t> samples_;
    int channels_ = 0;
    long rate_ = 0;
    size_t at_ = 0;  // the next value to play
};

}  // namespace orv::platform
