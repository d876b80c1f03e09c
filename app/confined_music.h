// Music decoded in a confined helper process, for builds whose Ogg Vorbis decoder cannot be
// trusted with the bytes of an untrusted archive (platform::MusicPlayer::StartDecodesSafely):
// the helper decodes one whole loop with the platform's decoder (platform::VorbisLoop) and hands
// back its samples, which the player then plays from memory (StartSamples).
//
// The job (ConfinedWorkKind::kDecodeMusic): input, the Ogg Vorbis stream; parameters[0], the
// volume in percent. The output of a job that succeeds: a header of kDecodedMusicHeaderSize
// bytes (little-endian: magic "OrvM", channels, frames per second, zero) followed by the loop's
// interleaved signed 16-bit samples, little-endian; the number of frames follows from the size.
// A stream the decoder refuses ends the job with kMusicRefused and the reason, as text, for
// output. The samples are written as they are decoded, so the helper holds no more than a few of
// them at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/confined_job.h"

namespace orv {

constexpr size_t kDecodedMusicHeaderSize = 16;

// The most samples a decoded loop may hold, in bytes: ten minutes of 48 kHz stereo (110 MiB).
// Longer music is refused rather than held in memory.
constexpr size_t kMaxDecodedMusicBytes = size_t{10} * 60 * 48000 * 2 * sizeof(int16_t);

// Statuses of the job besides 0 (the whole loop was written).
constexpr int kMusicRefused = 1;      // the decoder refused the stream; the output says why
constexpr int kMusicUndecodable = 2;  // the stream turned undecodable part of the way through
constexpr int kMusicTooLong = 3;      // the loop does not fit in the job's output capacity

struct DecodedMusic {
    int channels = 0;
    long rate = 0;                 // frames per second
    std::vector<int16_t> samples;  // one whole loop, interleaved
};

// The helper's side: the work of ConfinedWorkKind::kDecodeMusic.
int DecodeMusicWork(const ConfinedJob& job, const ConfinedWrite& write);

// Provides that work to the table of confined work (ServeConfinedJobIfAsked calls it); harmless
// when called again.
void ProvideMusicWork();

// The caller's side: decodes the Ogg Vorbis stream in `data` at `volume` percent through the
// services table's runner, holding the loop to `max_bytes` bytes of samples. On failure returns
// false with the reason in *error (a phrase: "the stream holds no samples"); the caller's
// process is unharmed whatever the bytes were.
bool DecodeMusicConfined(const uint8_t* data, size_t size, uint32_t volume, DecodedMusic* music,
                         std::string* error, size_t max_bytes = kMaxDecodedMusicBytes);

}  // namespace orv
