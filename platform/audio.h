// Background music: one Ogg Vorbis stream held in memory, played in a loop on the default audio
// device until Stop. Decoding happens on the audio backend's own thread, so neither Start nor
// the caller's frame loop waits for it. Or the same music decoded beforehand (VorbisLoop's
// ReadPass, in a confined helper where the decoder cannot be trusted with untrusted bytes),
// played from memory. Failures are reported once, through the result of the Start calls; the
// platform layer never prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {

class MusicPlayer {
  public:
    MusicPlayer();
    ~MusicPlayer();  // stops
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Starts playing the Ogg Vorbis stream in `data` from its first sample, looping without a
    // gap, at `volume` percent: a linear gain where 0 is silence and 100 the stream as recorded;
    // larger values play as 100. The bytes must stay alive and unchanged until Stop. Any music
    // already playing is stopped first. Returns false with the reason in *error when the data
    // is refused or no audio device can be opened; nothing plays then.
    bool Start(const uint8_t* data, size_t size, uint32_t volume, std::string* error);
    // Starts playing decoded music: `samples` holds one whole loop of interleaved signed 16-bit
    // frames (`channels` values each) at `rate` frames per second, played as they are (any
    // volume was applied when they were decoded), from the first frame, looping without a gap.
    // The player keeps the samples until Stop. Any music already playing is stopped first.
    // Returns false with the reason in *error for a format VorbisLoop would refuse, an empty or
    // ragged loop, or when no audio device can be opened; nothing plays then.
    bool StartSamples(std::vector<int16_t> samples, int channels, long rate, std::string* error);
    // Whether Start may be given untrusted bytes: false where this build's decoder has published
    // memory-safety faults (stb_vorbis, on Windows). The caller then decodes the stream in a
    // confined helper and plays the result with StartSamples.
    static bool StartDecodesSafely();

    // Stops the music and frees the device and the decoder. Safe at any time, also when Start
    // failed or was never called, and more than once.
    void Stop();
    bool playing() const { return device_ != nullptr; }

  private:
    struct Device;
    std::unique_ptr<Device> device_;
};

}  // namespace orv::platform
