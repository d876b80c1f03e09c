/*
 * Decodes music on both sides of a confined job. DecodeMusicWork runs in the helper: it opens the
 * stream with platform::VorbisLoop, then writes a 16-byte header and the samples, chunk by chunk,
 * through the job's write callback. DecodeMusicConfined runs in the caller: it builds the job,
 * hands it to the services table's runConfined, and turns the helper's status into an error
 * phrase. It then checks the header and size of the output before copying the samples into
 * DecodedMusic. The two sides share only this byte layout and the status numbers, and
 * ProvideMusicWork registers the helper side under its kind.
 */
#include "app/confined_music.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/services.h"
#include "platform/vorbis_loop.h"

namespace orv {
namespace {

// Written first in the header and compared by the caller, so output that does not start this way
// is rejected.
constexpr unsigned char kMagic[4] = {'O', 'r', 'v', 'M'};
// Frames decoded and written at a time by the helper.
constexpr size_t kChunkFrames = 8192;
// Longest reason a refusal hands back.
constexpr size_t kMaxReasonBytes = 200;
// Memory the helper may take beyond the input it holds: the decoder's tables (a few MiB for any
// real stream) and one chunk of samples. A stream whose headers ask for more is refused by the
// decoder's failed allocation.
constexpr uint64_t kDecoderMemoryBytes = 64ull << 20;
// Decoding ten minutes takes a few seconds on a slow machine.
constexpr uint32_t kDecodeTimeMs = 60 * 1000;

// Least significant byte first: 0x00010203 is stored as 03 02 01 00, and Get32 reads it back the
// same way.
void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The refusal's reason as the helper wrote it, kept to printable characters.
std::string ReasonText(const unsigned char* bytes, size_t size) {
    std::string reason;
    // Only the first kMaxReasonBytes bytes count, and every byte outside printable ASCII becomes
    // '?', so the helper's text cannot put control characters into the error.
    for (size_t i = 0; i < std::min(size, kMaxReasonBytes); ++i) {
        const unsigned char c = bytes[i];
        reason += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    // A helper that refused without writing any reason still yields a phrase.
    return reason.empty() ? "the stream was refused" : reason;
}

std::string MebibytesText(size_t bytes) {
    char text[32];
    // Divides by 2^20, so 3,145,728 bytes reads as "3.0 MiB".
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

}  // namespace

int DecodeMusicWork(const ConfinedJob& job, const ConfinedWrite& write) {
    // Clamped to 100 in 64 bits before the narrowing cast, so a huge parameter cannot wrap into a
    // small volume.
    const uint32_t volume = static_cast<uint32_t>(std::min<uint64_t>(job.parameters[0], 100));
    platform::VorbisLoop loop;
    std::string error;
    if (!loop.Open(job.input.data(), job.input.size(), volume, &error)) {
        // The reason is cut to kMaxReasonBytes and to the capacity, so the write cannot exceed the
        // output buffer.
        write(error.data(), std::min({error.size(), kMaxReasonBytes, job.capacity}));
        return kMusicRefused;
    }
    // Checked only after Open, so a refusal can report its reason even when the capacity is too
    // small for the header.
    if (job.capacity < kDecodedMusicHeaderSize) return kMusicTooLong;
    unsigned char header[kDecodedMusicHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    // Bytes 12 to 15 stay zero from the initialiser.
    Put32(header + 4, static_cast<uint32_t>(loop.channels()));
    Put32(header + 8, static_cast<uint32_t>(loop.rate()));
    if (!write(header, sizeof header)) return kMusicUndecodable;

    // Room left for samples; each chunk is checked against it before it is written, so the total
    // never passes the capacity.
    size_t room = job.capacity - kDecodedMusicHeaderSize;
    const size_t channels = static_cast<size_t>(loop.channels());
    // Sized once for a full chunk; a shorter pass uses only the front of both buffers.
    std::vector<int16_t> chunk(kChunkFrames * channels);
    std::vector<unsigned char> bytes(chunk.size() * 2);
    for (;;) {
        // 0 ends the loop; whether that was the stream's end or a failure is read from failed()
        // afterwards.
        const size_t frames = loop.ReadPass(chunk.data(), kChunkFrames);
        if (frames == 0) break;
        const size_t values = frames * channels;
        // Two bytes per value, so a full chunk of 8192 stereo frames needs 32,768 bytes of room.
        if (values * 2 > room) return kMusicTooLong;
        for (size_t i = 0; i < values; ++i) {
            // Made unsigned before it is split into bytes, so -2 becomes 0xFFFE and is written FE
            // FF.
            const uint16_t v = static_cast<uint16_t>(chunk[i]);
            bytes[2 * i] = static_cast<unsigned char>(v);
            bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
        }
        if (!write(bytes.data(), values * 2)) return kMusicUndecodable;
        room -= values * 2;
    }
    return loop.failed() ? kMusicUndecodable : 0;
}

void ProvideMusicWork() {
    ProvideConfinedWork(ConfinedWorkKind::kDecodeMusic, DecodeMusicWork);
}

bool DecodeMusicConfined(const uint8_t* data, size_t size, uint32_t volume, DecodedMusic* music,
                         std::string* error, size_t max_bytes) {
    const auto run = EngineServices().runConfined;
    // Without a runner there is no confined way to decode, so the stream is refused rather than
    // decoded in this process.
    if (!run) {
        *error = "it can only be decoded by a confined helper, and there is none";
        return false;
    }
    if (size > kMaxConfinedInputBytes) {
        *error = "the stream is too large";
        return false;
    }
    // Keeps the header plus the samples inside the largest output a confined job may return.
    max_bytes = std::min<uint64_t>(max_bytes, kMaxConfinedOutputBytes - kDecodedMusicHeaderSize);
    ConfinedJob job;
    job.name = "music.ogg";
    job.kind = static_cast<uint32_t>(ConfinedWorkKind::kDecodeMusic);
    // Guarded so that a null data pointer with size 0 never forms a range.
    if (size > 0) job.input.assign(data, data + size);
    job.parameters[0] = volume;
    job.memory_bytes = kDecoderMemoryBytes;
    job.time_ms = kDecodeTimeMs;
    // At least kMaxReasonBytes beyond the header, so a refusal's full reason fits even when
    // max_bytes is tiny.
    job.capacity = kDecodedMusicHeaderSize + std::max(max_bytes, kMaxReasonBytes);
    // Left uninitialised: only the pages the helper's output reaches are ever touched.
    const std::unique_ptr<unsigned char[]> output(new unsigned char[job.capacity]);
    job.output = output.get();
    const ConfinedResult result = run(job);
    if (!result.finished) {
        *error = "the decoder " + result.failure;
        return false;
    }
    const unsigned char* out = output.get();
    // Each nonzero status becomes a phrase; an unknown status is reported by its number.
    switch (result.status) {
        case 0:
            break;
        case kMusicRefused:
            *error = ReasonText(out, result.produced);
            return false;
        case kMusicUndecodable:
            *error = "the stream cannot be decoded";
            return false;
        case kMusicTooLong:
            *error = "the music is too long: its samples would take more than " +
                     MebibytesText(max_bytes);
            return false;
        default:
            *error = "the decoder ended with status " + std::to_string(result.status);
            return false;
    }
    // Read only when a whole header arrived; otherwise both stay 0 and fail the check below.
    const uint32_t channels = result.produced >= kDecodedMusicHeaderSize ? Get32(out + 4) : 0;
    const uint32_t rate = result.produced >= kDecodedMusicHeaderSize ? Get32(out + 8) : 0;
    // The bytes after the header, or 0 when less than a header was produced.
    const size_t sample_bytes = result.produced - std::min(result.produced, kDecodedMusicHeaderSize);
    // Everything the helper claims is checked: the magic, the channel and rate ranges, a nonzero
    // size that holds whole frames, and the cap. For example, 2 channels with 40,002 sample bytes
    // fails, since 40,002 is not a multiple of 4.
    if (result.produced < kDecodedMusicHeaderSize || std::memcmp(out, kMagic, 4) != 0 ||
        channels < 1 || channels > static_cast<uint32_t>(platform::VorbisLoop::kMaxChannels) ||
        rate < platform::VorbisLoop::kMinRate || rate > platform::VorbisLoop::kMaxRate ||
        sample_bytes == 0 || sample_bytes % (2 * channels) != 0 || sample_bytes > max_bytes) {
        *error = "the decoder's output makes no sense";
        return false;
    }
    music->channels = static_cast<int>(channels);
    music->rate = static_cast<long>(rate);
    music->samples.resize(sample_bytes / 2);
    const unsigned char* p = out + kDecodedMusicHeaderSize;
    for (int16_t& v : music->samples) {
        // Each pair is put back together low byte first and read as signed, so FE FF gives -2.
        v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
        p += 2;
    }
    return true;
}

}  // namespace orv
