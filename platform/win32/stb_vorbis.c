/* The Ogg Vorbis decoder of the Windows build: stb_vorbis (Debian's libstb-dev), compiled as a
 * C translation unit of its own. Only the memory reader is needed: the music is decoded from a
 * buffer the caller holds, so neither stdio nor the push API is built. stb_vorbis_loop.cpp
 * includes the same header with the same switches for the declarations.
 *
 * With optimisation GCC sees that get_seek_page_info reads its page header even when the read
 * ran past the end of the buffer. That function serves only stb_vorbis_seek and
 * stb_vorbis_seek_frame, which the loop never calls (it rewinds with stb_vorbis_seek_start), so
 * the warning is silenced for this file alone rather than the decoder patched. */
#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb_vorbis.h>
