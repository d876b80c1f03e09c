// OpenGL and GLU, the drawing interface of the engine. Every engine, tool, benchmark and test
// file that draws includes this header rather than the system's GL headers, because the order
// matters on some systems: on Windows the GL headers use declarations from <windows.h> (WINGDIAPI,
// APIENTRY), which must come first; on macOS the headers live under OpenGL/. Only the platform
// backends include GL headers of their own.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#if defined(__APPLE__)
#include <OpenGL/gl.h>
#include <OpenGL/glu.h>
#else
#include <GL/gl.h>
#include <GL/glu.h>
#endif
