// VorbisLoop (platform/vorbis_loop.h) on stb_vorbis, for the Windows build, where libvorbisfile
// is not available. stb_vorbis decodes only the first link of a chained stream: a chain plays
// its first link in a loop. Its samples equal libvorbisfile's within one step of 16 bits.
#include "platform/vorbis_loop.h"

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#define STB_VORBIS_HEADER_ONLY 1
#include <stb_vorbis.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace orv::platform {
namespace {

// Frames asked of the decoder per read.
constexpr int kReadFrames = 4096;
// Reads in one Fill that yield nothing (rewinds) before the rest of that Fill is left silent:
// keeps the time spent in one audio callback bounded.
constexpr int kMaxIdleReads = 64;

const char* OpenErrorText(int code) {
    switch (code) {
        case VORBIS_outofmem:
            return "not enough memory to decode the stream";
        case VORBIS_feature_not_supported:
            return "unsupported Vorbis features (floor type 0)";
        case VORBIS_too_many_channels:
            return "too many channels";
        case VORBIS_invalid_setup:
        case VORBIS_invalid_first_page:
        case VORBIS_bad_packet_type:
            return "damaged Vorbis headers";
        case VORBIS_missing_capture_pattern:
        case VORBIS_invalid_stream_structure_version:
            return "not Ogg Vorbis data";
        default:
            return "unreadable Ogg stream";
    }
}

}  // namespace

struct VorbisLoop::Decoder {
    stb_vorbis* file = nullptr;
    std::vector<float> samples;  // kReadFrames per channel, one channel after the other
    float* channel[kMaxChannels] = {};
    ~Decoder() {
        if (file) stb_vorbis_close(file);
    }
};

VorbisLoop::VorbisLoop() = default;
VorbisLoop::~VorbisLoop() = default;

bool VorbisLoop::Open(const uint8_t* data, size_t size, uint32_t volume, std::string* error) {
    Close();
    if (!data || size == 0) {
        *error = "not Ogg Vorbis data";
        return false;
    }
    if (size > static_cast<size_t>(INT_MAX)) {
        *error = "the stream is too large";
        return false;
    }
    auto decoder = std::make_unique<Decoder>();
    int code = 0;
    decoder->file = stb_vorbis_open_memory(data, static_cast<int>(size), &code, nullptr);
    if (!decoder->file) {
        *error = OpenErrorText(code);
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(decoder->file);
    if (info.channels < 1 || info.channels > kMaxChannels) {
        *error = std::to_string(info.channels) + " channels (only mono and stereo are played)";
        return false;
    }
    const long rate = static_cast<long>(info.sample_rate);
    if (rate < kMinRate || rate > kMaxRate) {
        *error = "sample rate " + std::to_string(info.sample_rate) + " Hz is out of range";
        return false;
    }
    if (stb_vorbis_stream_length_in_samples(decoder->file) == 0) {
        *error = "the stream holds no samples";
        return false;
    }
    decoder->samples.assign(static_cast<size_t>(kReadFrames) * kMaxChannels, 0.0f);
    for (int c = 0; c < kMaxChannels; ++c)
        decoder->channel[c] = decoder->samples.data() + static_cast<size_t>(c) * kReadFrames;

    decoder_ = std::move(decoder);
    channels_ = info.channels;
    rate_ = rate;
    gain_ = static_cast<float>(std::min<uint32_t>(volume, 100)) / 100.0f;
    failed_ = false;
    if (!Prime(error)) {
        Close();
        return false;
    }
    return true;
}

// Decodes up to the first sample and goes back to the start: refuses a stream whose headers
// promise samples that never come, or that cannot seek back to its start, before it plays.
bool VorbisLoop::Prime(std::string* error) {
    if (stb_vorbis_get_samples_float(decoder_->file, channels_, decoder_->channel, 1) <= 0) {
        *error = stb_vorbis_get_error(decoder_->file) > VORBIS_need_more_data
                     ? "the stream cannot be decoded"
                     : "the stream holds no samples";
        return false;
    }
    if (!Rewind()) {
        *error = "the stream cannot seek back to its start";
        return false;
    }
    return true;
}

bool VorbisLoop::Rewind() {
    produced_since_rewind_ = false;
    return stb_vorbis_seek_start(decoder_->file) != 0;
}

void VorbisLoop::Close() {
    decoder_.reset();
    channels_ = 0;
    rate_ = 0;
    gain_ = 0.0f;
    failed_ = false;
    produced_since_rewind_ = false;
}


void VorbisLoop::Fill(int16_t* out, size_t frames) {
    int idle_reads = 0;
    while (frames > 0 && decoder_ && !failed_ && idle_reads < kMaxIdleReads) {
        const int wanted = static_cast<int>(std::min<size_t>(frames, kReadFrames));
        const int n =
            stb_vorbis_get_samples_float(decoder_->file, channels_, decoder_->channel, wanted);
        if (n > 0 && n <= wanted) {
            WriteSamples(decoder_->channel, n, out);
            out += static_cast<size_t>(n) * static_cast<size_t>(channels_);
            frames -= static_cast<size_t>(n);
            produced_since_rewind_ = true;
            idle_reads = 0;
        } else if (n == 0 && stb_vorbis_get_error(decoder_->file) <= VORBIS_need_more_data) {
            // The end: the next sample is the first one. A whole pass without a sample means
            // nothing will ever come out.
            if (!produced_since_rewind_ || !Rewind()) failed_ = true;
            ++idle_reads;
        } else {
            failed_ = true;
        }
    }
    std::fill(out, out + frames * static_cast<size_t>(channels_), int16_t{0});
}

size_t VorbisLoop::ReadPass(int16_t* out, size_t frames) {
    size_t written = 0;
    while (written < frames && decoder_ && !failed_) {
        const int wanted = static_cast<int>(std::min<size_t>(frames - written, kReadFrames));
        const int n =
            stb_vorbis_get_samples_float(decoder_->file, channels_, decoder_->channel, wanted);
        if (n > 0 && n <= wanted) {
            WriteSamples(decoder_->channel, n, out + written * static_cast<size_t>(channels_));
            written += static_cast<size_t>(n);
        } else if (n == 0 && stb_vorbis_get_error(decoder_->file) <= VORBIS_need_more_data) {
            break;  // the end of the stream
        } else {
            failed_ = true;
        }
    }
    return written;
}

}  // namespace orv::platform
