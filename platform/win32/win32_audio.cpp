// The music player on the Windows waveform audio API (waveOut): the device is opened in the
// stream's own format (16-bit PCM at its rate and channel count; the system mixer converts),
// and a thread of ours keeps a few buffers queued, decoding the next one (or copying it from
// decoded music) whenever the device hands one back. The frame loop never waits for decoding or
// for the device.
//
// The program does not give Start untrusted streams here: stb_vorbis has published
// memory-safety faults, so the music is decoded in a confined helper and played with
// StartSamples (StartDecodesSafely says so).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/pcm_loop.h"
#include "platform/vorbis_loop.h"

namespace orv::platform {
namespace {

// Frames per buffer: about 46 ms at 44.1 kHz; four of them queued keep the device fed through
// a frame loop's hiccups without making Stop wait long.
constexpr size_t kBufferFrames = 2048;
constexpr size_t kBuffers = 4;

std::string WaveOutError(const char* what, MMRESULT result) {
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR || !text[0])
        return std::string(what) + " (error " + std::to_string(result) + ")";
    return std::string(what) + ": " + text;
}

}  // namespace

struct MusicPlayer::Device {
    VorbisLoop music;  // what Start plays
    PcmLoop decoded;   // what StartSamples plays
    bool plays_decoded = false;
    HWAVEOUT wave = nullptr;
    HANDLE done = nullptr;  // signalled by the device whenever a buffer comes back
    std::array<WAVEHDR, kBuffers> headers{};
    std::array<bool, kBuffers> prepared{};
    std::array<std::vector<int16_t>, kBuffers> samples;
    std::atomic<bool> stopping{false};
    std::thread feeder;

    ~Device() {
        if (feeder.joinable()) {
            stopping = true;
            SetEvent(done);
            feeder.join();
        }
        if (wave) {
            waveOutReset(wave);  // hands back every queued buffer at once
            for (size_t i = 0; i < kBuffers; ++i)
                if (prepared[i]) waveOutUnprepareHeader(wave, &headers[i], sizeof(WAVEHDR));
            waveOutClose(wave);
        }
        if (done) CloseHandle(done);
    }

    // Decodes the next stretch of music into buffer `i` and queues it. False when the device
    // refuses it (unplugged, for one); the music then ends in silence.
    bool Queue(size_t i) {
        WAVEHDR& header = headers[i];
        if (plays_decoded) {
            decoded.Fill(samples[i].data(), kBufferFrames);
        } else {
            music.Fill(samples[i].data(), kBufferFrames);
        }
        header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        return waveOutWrite(wave, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }

    // Opens the default device for `channels` x `rate` 16-bit frames, prepares the buffers and
    // starts the thread that feeds them from the source opened before.
    bool Open(int channels, long rate, std::string* error);

    void Feed() {
        for (size_t i = 0; i < kBuffers; ++i)
            if (!Queue(i)) return;
        while (!stopping) {
            WaitForSingleObject(done, INFINITE);
            for (size_t i = 0; i < kBuffers && !stopping; ++i) {
                if (!(headers[i].dwFlags & WHDR_DONE)) continue;
                if (!Queue(i)) return;
            }
        }
    }
};

MusicPlayer::MusicPlayer() = default;
MusicPlayer::~MusicPlayer() {
    Stop();
}

bool MusicPlayer::Start(const uint8_t* data, size_t size, uint32_t volume, std::string* error) {
    Stop();
    auto device = std::make_unique<Device>();
    if (!device->music.Open(data, size, volume, error)) return false;
    if (!device->Open(device->music.channels(), device->music.rate(), error)) return false;
    device_ = std::move(device);
    return true;
}

bool MusicPlayer::StartSamples(std::vector<int16_t> samples, int channels, long rate,
                               std::string* error) {
    Stop();
    auto device = std::make_unique<Device>();
    if (!device->decoded.Open(std::move(samples), channels, rate, error)) return false;
    device->plays_decoded = true;
    if (!device->Open(channels, rate, error)) return false;
    device_ = std::move(device);
    return true;
}

bool MusicPlayer::StartDecodesSafely() {
    return false;
}

bool MusicPlayer::Device::Open(int channels, long rate, std::string* error) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * sizeof(int16_t));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

    done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!done) {
        *error = "cannot create an event for the audio device";
        return false;
    }
    const MMRESULT opened = waveOutOpen(&wave, WAVE_MAPPER, &format,
                                        reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        wave = nullptr;
        *error = WaveOutError("no audio device", opened);
        return false;
    }
    const size_t bytes = kBufferFrames * format.nBlockAlign;
    for (size_t i = 0; i < kBuffers; ++i) {
        samples[i].assign(kBufferFrames * format.nChannels, 0);
        WAVEHDR& header = headers[i];
        header.lpData = reinterpret_cast<LPSTR>(samples[i].data());
        header.dwBufferLength = static_cast<DWORD>(bytes);
        const MMRESULT result = waveOutPrepareHeader(wave, &header, sizeof(WAVEHDR));
        if (result != MMSYSERR_NOERROR) {
            *error = WaveOutError("cannot prepare audio buffers", result);
            return false;
        }
        prepared[i] = true;
    }
    try {
        feeder = std::thread([this] { Feed(); });
    } catch (const std::system_error&) {
        *error = "cannot start the audio thread";
        return false;
    }
    return true;
}

void MusicPlayer::Stop() {
    device_.reset();
}

}  // namespace orv::platform
