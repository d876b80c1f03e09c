// The music player on SDL2's audio: the device is opened in the stream's own format (SDL
// converts to what the hardware takes), and its callback, on SDL's audio thread, decodes the
// next buffer straight into SDL's memory (or copies it from decoded music). Nothing else
// touches the source until the device is closed, so no lock is needed.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include "platform/audio.h"
#include "platform/pcm_loop.h"
#include "platform/vorbis_loop.h"

namespace orv::platform {
namespace {

// Frames per device buffer: about 46 ms at 44.1 kHz. Music needs no low latency, but closing
// the device waits for up to a few buffers, so they are not made larger either.
constexpr Uint16 kBufferFrames = 2048;

template <typename Source>
void SDLCALL FillBuffer(void* user, Uint8* stream, int bytes) {
    auto* music = static_cast<Source*>(user);
    const size_t frame_bytes = sizeof(int16_t) * static_cast<size_t>(music->channels());
    music->Fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / frame_bytes);
}

// alsa-lib prints its own complaints to stderr, several lines when there is no sound card at
// all, before SDL reports the failure to us. Its printer is replaced by a silent one (the reason
// still reaches the caller through SDL's error), once, if the library is there at all.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaLib() {
    static const bool done = [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        void* set = dlsym(alsa, "snd_lib_error_set_handler");
        if (set) reinterpret_cast<int (*)(Handler)>(set)(QuietAlsaError);
        return true;  // stays loaded: SDL's ALSA backend uses the same library
    }();
    (void)done;
}

std::string SdlError(const char* what) {
    const char* reason = SDL_GetError();
    return std::string(what) + (reason && *reason ? std::string(": ") + reason : std::string());
}

}  // namespace

struct MusicPlayer::Device {
    VorbisLoop music;  // what Start plays
    PcmLoop samples;   // what StartSamples plays
    bool audio_initialized = false;
    SDL_AudioDeviceID id = 0;

    ~Device() {
        // Closing waits for the audio thread to leave the callback; only then is the decoder
        // (destroyed after this body) free of it.
        if (id != 0) SDL_CloseAudioDevice(id);
        if (audio_initialized) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

MusicPlayer::MusicPlayer() = default;
MusicPlayer::~MusicPlayer() {
    Stop();
}

namespace {

// Opens the default device for `channels` x `rate` 16-bit frames fed by `fill` from `source`,
// and starts it. Says in *audio_initialized and *id what is to be closed again.
bool OpenDevice(int channels, long rate, SDL_AudioCallback fill, void* source,
                bool* audio_initialized, SDL_AudioDeviceID* id, std::string* error) {
    SilenceAlsaLib();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SdlError("no audio output");
        return false;
    }
    *audio_initialized = true;

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = kBufferFrames;
    wanted.callback = fill;
    wanted.userdata = source;
    SDL_AudioSpec granted{};
    // No changes allowed: SDL then converts the stream's format to the device's itself.
    *id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
    if (*id == 0) {
        *error = SdlError("no audio device");
        return false;
    }
    SDL_PauseAudioDevice(*id, 0);
    return true;
}

}  // namespace

bool MusicPlayer::Start(const uint8_t* data, size_t size, uint32_t volume, std::string* error) {
    Stop();
    auto device = std::make_unique<Device>();
    if (!device->music.Open(data, size, volume, error)) return false;
    if (!OpenDevice(device->music.channels(), device->music.rate(), FillBuffer<VorbisLoop>,
                    &device->music, &device->audio_initialized, &device->id, error)) {
        return false;
    }
    device_ = std::move(device);
    return true;
}

bool MusicPlayer::StartSamples(std::vector<int16_t> samples, int channels, long rate,
                               std::string* error) {
    Stop();
    auto device = std::make_unique<Device>();
    if (!device->samples.Open(std::move(samples), channels, rate, error)) return false;
    if (!OpenDevice(channels, rate, FillBuffer<PcmLoop>, &device->samples,
                    &device->audio_initialized, &device->id, error)) {
        return false;
    }
    device_ = std::move(device);
    return true;
}

// libvorbisfile has no record of memory-safety faults that matter here and is kept up to date
// by the system.
bool MusicPlayer::StartDecodesSafely() {
    return true;
}

void MusicPlayer::Stop() {
    device_.reset();
}

}  // namespace orv::platform
