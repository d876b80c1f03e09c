// The bytes as the music entry: opened as a looping stream and played for a while in buffers
// the size of the audio callback's, so short streams wrap around several times.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vorbis_loop.h"

// libvorbisfile 1.3.7 loses what it read of a chained stream's earlier links (their headers and
// serial numbers) when opening fails in a later link: the library's own error path, reached
// through ov_open_callbacks alone, and it would stop every run. Allocations made inside the two
// libraries are not reported here; the unit tests, which suppress nothing of theirs, check that
// every decoder we open is cleared.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::platform::VorbisLoop music;
    std::string error;
    if (!music.Open(data, size, 100, &error)) {
        if (error.empty() || music.is_open()) __builtin_trap();
        return 0;
    }
    if (music.channels() < 1 || music.channels() > orv::platform::VorbisLoop::kMaxChannels)
        __builtin_trap();
    constexpr size_t kFrames = 2048;
    std::vector<int16_t> buffer(kFrames * static_cast<size_t>(music.channels()));
    for (int i = 0; i < 16; ++i) music.Fill(buffer.data(), kFrames);
    return 0;
}
