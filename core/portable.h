// The few things the engine needs that compilers spell differently: printf/scanf format
// checking (GCC and clang check the arguments; other compilers ignore the annotation) and pi
// (M_PI is not standard C++).
#pragma once

#if defined(__MINGW32__)
// MinGW's C++ runtime uses its own C99 printf family (__USE_MINGW_ANSI_STDIO, which libstdc++
// turns on), so formats are checked as GNU ones (%zu, %lld), not as those of msvcrt.
#include <stdio.h>
#define ORV_PRINTF_FORMAT(format_index, first_arg) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_arg)))
#define ORV_SCANF_FORMAT(format_index, first_arg) \
    __attribute__((format(__MINGW_SCANF_FORMAT, format_index, first_arg)))
#elif defined(__GNUC__) || defined(__clang__)
#define ORV_PRINTF_FORMAT(format_index, first_arg) \
    __attribute__((format(printf, format_index, first_arg)))
#define ORV_SCANF_FORMAT(format_index, first_arg) \
    __attribute__((format(scanf, format_index, first_arg)))
#else
#define ORV_PRINTF_FORMAT(format_index, first_arg)
#define ORV_SCANF_FORMAT(format_index, first_arg)
#endif

namespace orv {

constexpr double kPi = 3.14159265358979323846;

}  // namespace orv
