# Cross-building Orvello for 64-bit Windows on Debian with MinGW-w64 (packages from
# `tools/setup.sh windows`). The POSIX thread model is the one whose C++ library has std::thread
# and std::mutex; the programs link the C and C++ runtimes statically, so they import only
# Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVELLO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVELLO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVELLO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVELLO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVELLO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine (tools/wine.sh sets up the prefix and the server).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
