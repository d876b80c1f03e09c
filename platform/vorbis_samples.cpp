// The decoders' floating-point samples as the 16-bit samples the players take, the same for each
// decoder behind vorbis_loop.h.
#include <algorithm>
#include <cmath>

#include "platform/vorbis_loop.h"

namespace orv::platform {

void VorbisLoop::WriteSamples(float** pcm, long frames, int16_t* out) const {
    // The decoder's -1..1 range maps onto 16 bits as libvorbisfile's own integer output does.
    const float scale = 32768.0f * gain_;
    for (long i = 0; i < frames; ++i) {
        for (int c = 0; c < channels_; ++c) {
            float v = pcm[c][i] * scale;
            if (std::isnan(v)) v = 0.0f;  // a damaged packet must not reach the speakers as noise
            v = std::min(std::max(v, -32768.0f), 32767.0f);
            *out++ = static_cast<int16_t>(std::lrint(v));
        }
    }
}

}  // namespace orv::platform
