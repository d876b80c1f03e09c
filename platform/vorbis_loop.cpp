#include "platform/vorbis_loop.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orv::platform {
namespace {

// Samples asked of the decoder per read; it hands out at most one block's worth anyway.
constexpr int kReadFrames = 4096;
// Reads in one Fill that yield nothing (holes in a damaged stream, rewinds) before the rest of
// that Fill is left silent: keeps the time spent in one audio callback bounded.
constexpr int kMaxIdleReads = 64;

// The stream's bytes as libvorbisfile's data source: reads and seeks within the span, never
// past it; closing does nothing, the caller owns the bytes.
struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

size_t ReadSpan(void* out, size_t size, size_t count, void* source) {
    auto* span = static_cast<ByteSpan*>(source);
    if (size == 0 || count == 0) return 0;
    const size_t wanted = count > std::numeric_limits<size_t>::max() / size
                              ? std::numeric_limits<size_t>::max()
                              : size * count;
    const size_t n = std::min(wanted, span->size - span->at) / size * size;
    if (n > 0) std::memcpy(out, span->data + span->at, n);
    span->at += n;
    return n / size;
}

int SeekSpan(void* source, ogg_int64_t offset, int whence) {
    auto* span = static_cast<ByteSpan*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<ogg_int64_t>(span->at);
    } else if (whence == SEEK_END) {
        base = static_cast<ogg_int64_t>(span->size);
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // Both values are far from the limits of the type: the size of a buffer in memory and an
    // offset the decoder computed from it; still, reject anything that would overflow.
    if (offset > 0 && base > std::numeric_limits<ogg_int64_t>::max() - offset) return -1;
    const ogg_int64_t target = base + offset;
    if (target < 0 || static_cast<uint64_t>(target) > span->size) return -1;
    span->at = static_cast<size_t>(target);
    return 0;
}

long TellSpan(void* source) {
    return static_cast<long>(static_cast<ByteSpan*>(source)->at);
}

const char* OpenErrorText(int code) {
    switch (code) {
        case OV_ENOTVORBIS:
            return "not Ogg Vorbis data";
        case OV_EVERSION:
            return "unsupported Vorbis version";
        case OV_EBADHEADER:
            return "damaged Vorbis headers";
        default:
            return "unreadable Ogg stream";
    }
}

}  // namespace

struct VorbisLoop::Decoder {
    ByteSpan span;
    OggVorbis_File file{};
    bool file_open = false;
    ~Decoder() {
        if (file_open) ov_clear(&file);
    }
};

VorbisLoop::VorbisLoop() = default;
VorbisLoop::~VorbisLoop() = default;

bool VorbisLoop::Open(const uint8_t* data, size_t size, uint32_t volume, std::string* error) {
    Close();
    auto decoder = std::make_unique<Decoder>();
    decoder->span = ByteSpan{data, data ? size : 0, 0};
    const ov_callbacks callbacks{ReadSpan, SeekSpan, nullptr, TellSpan};
    // A failed open leaves nothing to clear.
    const int opened = ov_open_callbacks(&decoder->span, &decoder->file, nullptr, 0, callbacks);
    if (opened != 0) {
        *error = OpenErrorText(opened);
        return false;
    }
    decoder->file_open = true;
    OggVorbis_File& file = decoder->file;

    const vorbis_info* info = ov_info(&file, -1);
    if (!info || !ov_seekable(&file)) {
        *error = "unreadable Ogg stream";
        return false;
    }
    if (info->channels < 1 || info->channels > kMaxChannels) {
        *error = std::to_string(info->channels) + " channels (only mono and stereo are played)";
        return false;
    }
    if (info->rate < kMinRate || info->rate > kMaxRate) {
        *error = "sample rate " + std::to_string(info->rate) + " Hz is out of range";
        return false;
    }
    // A chained stream plays link after link; they must all share one format.
    const long links = ov_streams(&file);
    for (long i = 1; i < links; ++i) {
        const vorbis_info* link = ov_info(&file, static_cast<int>(i));
        if (!link || link->channels != info->channels || link->rate != info->rate) {
            *error = "chained streams of different formats";
            return false;
        }
    }
    if (ov_pcm_total(&file, -1) <= 0) {
        *error = "the stream holds no samples";
        return false;
    }

    decoder_ = std::move(decoder);
    channels_ = info->channels;
    rate_ = info->rate;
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
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        const long n = ov_read_float(&decoder_->file, &pcm, 1, &link);
        if (n > 0) break;
        if (n == OV_HOLE) continue;  // each hole skips data, so this ends
        *error = n == 0 ? "the stream holds no samples" : "the stream cannot be decoded";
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
    return ov_pcm_seek(&decoder_->file, 0) == 0;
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
        float** pcm = nullptr;
        int link = 0;
        const int wanted = static_cast<int>(std::min<size_t>(frames, kReadFrames));
        const long n = ov_read_float(&decoder_->file, &pcm, wanted, &link);
        if (n > 0) {
            const vorbis_info* info = ov_info(&decoder_->file, link);
            if (!info || info->channels != channels_ || n > wanted) {
                failed_ = true;
                break;
            }
            WriteSamples(pcm, n, out);
            out += static_cast<size_t>(n) * static_cast<size_t>(channels_);
            frames -= static_cast<size_t>(n);
            produced_since_rewind_ = true;
            idle_reads = 0;
        } else if (n == 0) {
            // The end: the next sample is the first one. A whole pass without a sample means
            // nothing will ever come out.
            if (!produced_since_rewind_ || !Rewind()) failed_ = true;
            ++idle_reads;
        } else if (n == OV_HOLE) {
            ++idle_reads;
        } else {
            failed_ = true;
        }
    }
    std::fill(out, out + frames * static_cast<size_t>(channels_), int16_t{0});
}

size_t VorbisLoop::ReadPass(int16_t* out, size_t frames) {
    size_t written = 0;
    int idle_reads = 0;
    while (written < frames && decoder_ && !failed_) {
        float** pcm = nullptr;
        int link = 0;
        const int wanted = static_cast<int>(std::min<size_t>(frames - written, kReadFrames));
        const long n = ov_read_float(&decoder_->file, &pcm, wanted, &link);
        if (n > 0) {
            const vorbis_info* info = ov_info(&decoder_->file, link);
            if (!info || info->channels != channels_ || n > wanted) {
                failed_ = true;
                break;
            }
            WriteSamples(pcm, n, out + written * static_cast<size_t>(channels_));
            written += static_cast<size_t>(n);
            idle_reads = 0;
        } else if (n == 0) {
            break;  // the end of the stream
        } else if (n == OV_HOLE && ++idle_reads < kMaxIdleReads) {
            continue;  // Fill skips holes the same way
        } else {
            failed_ = true;
        }
    }
    return written;
}

}  // namespace orv::platform
