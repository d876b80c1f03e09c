// Short Ogg Vorbis streams made in memory with libvorbisenc, for the music tests, and the
// reference decoding they are checked against: libvorbisfile's own 16-bit output.
#pragma once

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orv::test {

struct ToneSpec {
    int channels = 2;
    long rate = 44100;
    long frames = 11025;
    // Written into the stream's identification header in place of `rate` when not zero, for
    // streams that claim a rate no encoder accepts.
    uint32_t header_rate = 0;
    // Streams chained one after the other need serial numbers of their own.
    int serial = 1234;
};

namespace detail {

inline void AppendPages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

inline void DrainBlocks(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream,
                        std::vector<uint8_t>& out) {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            AppendPages(stream, out, false);
        }
    }
}

}  // namespace detail

// A chord of cosines, one pitch per channel, loud from the first sample (so the start of the
// stream is easy to find in a recording) and ending at a different level than it starts.
inline std::vector<uint8_t> EncodeTone(const ToneSpec& tone) {
    constexpr double kTwoPi = 6.283185307179586;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    std::vector<uint8_t> out;
    if (vorbis_encode_init_vbr(&info, tone.channels, tone.rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, tone.serial);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    std::vector<unsigned char> id(header.packet, header.packet + header.bytes);
    if (tone.header_rate != 0 && id.size() >= 16) {
        for (int i = 0; i < 4; ++i)
            id[12 + i] = static_cast<unsigned char>(tone.header_rate >> (8 * i));
        header.packet = id.data();
    }
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    detail::AppendPages(stream, out, true);

    constexpr long kChunk = 1024;
    for (long at = 0; at < tone.frames; at += kChunk) {
        const long n = std::min(kChunk, tone.frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (int c = 0; c < tone.channels; ++c) {
            const double hz = 220.0 * (c + 2) / 2;
            for (long i = 0; i < n; ++i) {
                const double t = static_cast<double>(at + i) / tone.rate;
                buffer[c][i] = static_cast<float>(0.5 * std::cos(kTwoPi * hz * t) *
                                                  (1.0 - 0.5 * t * tone.rate / tone.frames));
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        detail::DrainBlocks(dsp, block, stream, out);
        // Short pages, so that a test can cut or damage the audio between pages.
        detail::AppendPages(stream, out, true);
    }
    vorbis_analysis_wrote(&dsp, 0);
    detail::DrainBlocks(dsp, block, stream, out);
    detail::AppendPages(stream, out, true);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Where the audio begins: the offset of the page after the two pages of headers.
inline size_t AudioOffset(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    for (int page = 0; page < 2 && at + 27 <= bytes.size(); ++page) {
        const size_t segments = bytes[at + 26];
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            length += bytes[at + 27 + i];
        at += length;
    }
    return std::min(at, bytes.size());
}

// One pass of the stream as libvorbisfile's ov_read gives it: interleaved signed 16-bit
// samples. Empty if the stream does not open.
inline std::vector<int16_t> DecodeReference(const std::vector<uint8_t>& bytes) {
    struct Source {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } source{&bytes, 0};
    const auto read = [](void* out, size_t size, size_t count, void* s) -> size_t {
        auto* src = static_cast<Source*>(s);
        const size_t n = std::min(size * count, src->bytes->size() - src->at);
        std::memcpy(out, src->bytes->data() + src->at, n);
        src->at += n;
        return size ? n / size : 0;
    };
    const auto seek = [](void* s, ogg_int64_t offset, int whence) -> int {
        auto* src = static_cast<Source*>(s);
        const ogg_int64_t base = whence == SEEK_SET ? 0
                                 : whence == SEEK_CUR
                                     ? static_cast<ogg_int64_t>(src->at)
                                     : static_cast<ogg_int64_t>(src->bytes->size());
        if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(src->bytes->size()))
            return -1;
        src->at = static_cast<size_t>(base + offset);
        return 0;
    };
    const auto tell = [](void* s) -> long {
        return static_cast<long>(static_cast<Source*>(s)->at);
    };
    const ov_callbacks callbacks{+read, +seek, nullptr, +tell};

    std::vector<int16_t> samples;
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return samples;
    char buffer[8192];
    int link = 0;
    long n;
    while ((n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &link)) != 0) {
        if (n < 0) continue;  // a hole: decoding resumes after it
        const size_t at = samples.size();
        samples.resize(at + static_cast<size_t>(n) / 2);
        std::memcpy(samples.data() + at, buffer, static_cast<size_t>(n));
    }
    ov_clear(&file);
    return samples;
}

}  // namespace orv::test
