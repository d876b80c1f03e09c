# The Windows display service (display.h: GDI monitors and modes, windows, WGL, gamma, input)
# and music (audio.h: waveOut, fed by the Ogg Vorbis loop on stb_vorbis). Included by the win32
# backend's CMakeLists.txt, which has made orvello_platform; the Linux vorbis_loop.cpp
# (libvorbisfile) is not built alongside: stb_vorbis_loop.cpp takes its place.
set(ORVELLO_STB_INCLUDE_DIR /usr/include/stb CACHE PATH
    "Folder of stb_vorbis.h (Debian: libstb-dev)")
if(NOT EXISTS "${ORVELLO_STB_INCLUDE_DIR}/stb_vorbis.h")
  message(FATAL_ERROR "stb_vorbis.h not found in ${ORVELLO_STB_INCLUDE_DIR} (libstb-dev)")
endif()

target_sources(orvello_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/win32_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stb_vorbis_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stb_vorbis.c)
# Only the two files that use the decoder see stb's folder.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/stb_vorbis_loop.cpp ${CMAKE_CURRENT_LIST_DIR}/stb_vorbis.c
  TARGET_DIRECTORY orvello_platform
  PROPERTIES INCLUDE_DIRECTORIES "${ORVELLO_STB_INCLUDE_DIR}")
target_link_libraries(orvello_platform PRIVATE gdi32 user32 winmm opengl32)
