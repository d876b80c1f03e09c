// Background music: one Ogg Vorbis stream held in memory, played in a loop on the default audio
// device until Stop. Decoding happens on the audio backend's own thread, so neither Start nor
// the caller's frame loop waits for it. Failures are reported once, through Start's result;
// the platform layer never prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    // Stops the music and frees the device and the decoder. Safe at any time, also when Start
    // failed or was never called, and more than once.
    void Stop();
    bool playing() const { return device_ != nullptr; }

  private:
    struct Device;
    std::unique_ptr<Device> device_;
};

}  // namespace orv::platform
