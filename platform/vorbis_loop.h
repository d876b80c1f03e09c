// An Ogg Vorbis stream held in memory, decoded as an endless loop of 16-bit samples: when the
// stream ends, decoding goes on from its first sample, so the joint is exactly as the stream's
// own end and start meet. The bytes are untrusted: any input either opens as a playable stream
// or is refused with a reason, and a stream that turns bad while playing turns into silence.
// Audio backends call Fill from their audio thread; nothing here blocks or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::platform {

class VorbisLoop {
  public:
    // Formats refused at Open: only mono and stereo streams are played (the order of channels
    // beyond two differs between Vorbis and the audio devices), at a plausible sample rate.
    static constexpr int kMaxChannels = 2;
    static constexpr long kMinRate = 1000;
    static constexpr long kMaxRate = 384000;

    VorbisLoop();
    ~VorbisLoop();
    VorbisLoop(const VorbisLoop&) = delete;
    VorbisLoop& operator=(const VorbisLoop&) = delete;

    // Opens the stream in `data`, which must stay alive and unchanged until Close. `volume` is a
    // percentage applied as a linear gain: 0 is silence, 100 the stream as recorded; larger
    // values play as 100 (a gain above one would clip). On failure returns false with the reason
    // in *error and the loop stays closed.
    bool Open(const uint8_t* data, size_t size, uint32_t volume, std::string* error);
    void Close();
    bool is_open() const { return decoder_ != nullptr; }

    int channels() const { return channels_; }
    long rate() const { return rate_; }
    // The linear gain Open derived from the volume, 0..1.
    float gain() const { return gain_; }

    // Writes `frames` frames of interleaved signed 16-bit samples (frames x channels values),
    // continuing from the start whenever the stream ends. Once the stream cannot be decoded any
    // further it writes silence for good (and failed() turns true). Does nothing when closed.
    void Fill(int16_t* out, size_t frames);
    bool failed() const { return failed_; }

    // Decodes the stream once, without looping: writes up to `frames` frames of the samples
    // Fill would give (same gain, same rounding) and returns how many it wrote; fewer than
    // `frames` only at the stream's end (0 once there), or when the stream cannot be decoded
    // any further (failed() then turns true). Calls after the end keep returning 0. Meant for
    // decoding a whole loop into memory, not to be mixed with Fill.
    size_t ReadPass(int16_t* out, size_t frames);

  private:
    struct Decoder;
    bool Prime(std::string* error);
    bool Rewind();
    void WriteSamples(float** pcm, long frames, int16_t* out) const;

    std::unique_ptr<Decoder> decoder_;
    int channels_ = 0;
    long rate_ = 0;
    float gain_ = 0.0f;
    bool failed_ = false;
    // Whether any sample came out since the last rewind: a pass that yields none would
    // otherwise rewind forever.
    bool produced_since_rewind_ = false;
};

}  // namespace orv::platform
