// The profile build's counting hook. The program defines the GL entry points the engine (and
// GLU on its behalf) calls; each definition counts the call and passes it on to the driver's
// own function, found with dlsym(RTLD_NEXT). Definitions in the program come before those of
// the GL library, so every call of the program and of GLU goes through here. Entry points not
// listed below are neither wrapped nor counted; the engine does not use them.
//
// Display lists: while a list is compiled, the calls and vertices that go into it are kept
// for that list and not counted as sent; each glCallList then counts as one call of the
// program and adds the list's calls and vertices.
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/gl_call_counts.h"

namespace orv::platform {
namespace {

struct ListTally {
    uint64_t calls = 0;
    uint64_t vertices = 0;
};

struct Counter {
    GlCallCounts totals;
    std::unordered_map<GLuint, ListTally> lists;
    GLuint compiling = 0;  // the list being compiled, 0 for none
    GLenum compileMode = GL_COMPILE;
};

Counter& TheCounter() {
    static Counter counter;
    return counter;
}

// One call that sends `vertices` vertices: into the list being compiled, or sent now (both for
// GL_COMPILE_AND_EXECUTE).
void Count(uint64_t vertices) {
    Counter& c = TheCounter();
    if (c.compiling != 0) {
        ListTally& tally = c.lists[c.compiling];
        ++tally.calls;
        tally.vertices += vertices;
        if (c.compileMode != GL_COMPILE_AND_EXECUTE) return;
    }
    ++c.totals.calls;
    c.totals.vertices += vertices;
}

void CountCallList(GLuint list) {
    Counter& c = TheCounter();
    const auto found = c.lists.find(list);
    const ListTally run = found == c.lists.end() ? ListTally{} : found->second;
    if (c.compiling != 0) {
        ListTally& tally = c.lists[c.compiling];
        tally.calls += 1 + run.calls;
        tally.vertices += run.vertices;
        if (c.compileMode != GL_COMPILE_AND_EXECUTE) return;
    }
    ++c.totals.calls;
    c.totals.listCalls += run.calls;
    c.totals.vertices += run.vertices;
}

void* Resolve(const char* name) {
    void* real = dlsym(RTLD_NEXT, name);
    if (!real) {
        std::fprintf(stderr, "orvello: the GL call counter cannot find %s\n", name);
        std::abort();
    }
    return real;
}

}  // namespace

bool GlCallCountsAvailable() {
    return true;
}

GlCallCounts CurrentGlCallCounts() {
    return TheCounter().totals;
}

}  // namespace orv::platform

namespace counter = orv::platform;

// NAME(PARAMS) counts one call that sends VERTICES vertices, then calls the driver's NAME.
#define ORV_COUNTED(ret, name, params, args, vertices)                                       \
    ret name params {                                                                        \
        static const auto real = reinterpret_cast<decltype(&name)>(counter::Resolve(#name)); \
        counter::Count(vertices);                                                            \
        return real args;                                                                    \
    }
#define ORV_CALL(ret, name, params, args) ORV_COUNTED(ret, name, params, args, 0)

// Vertices.
ORV_COUNTED(void, glVertex2f, (GLfloat x, GLfloat y), (x, y), 1)
ORV_COUNTED(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), 1)

// Display lists.
void glNewList(GLuint list, GLenum mode) {
    static const auto real = reinterpret_cast<decltype(&glNewList)>(counter::Resolve("glNewList"));
    counter::Count(0);
    counter::Counter& c = counter::TheCounter();
    c.lists[list] = counter::ListTally{};
    c.compiling = list;
    c.compileMode = mode;
    real(list, mode);
}
void glEndList() {
    static const auto real = reinterpret_cast<decltype(&glEndList)>(counter::Resolve("glEndList"));
    counter::TheCounter().compiling = 0;
    counter::Count(0);
    real();
}
void glCallList(GLuint list) {
    static const auto real =
        reinterpret_cast<decltype(&glCallList)>(counter::Resolve("glCallList"));
    counter::CountCallList(list);
    real(list);
}

// Everything else the engine and GLU call.
ORV_CALL(void, glBegin, (GLenum mode), (mode))
ORV_CALL(void, glEnd, (), ())
ORV_CALL(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
ORV_CALL(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
ORV_CALL(void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ORV_CALL(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
ORV_CALL(void, glEnable, (GLenum cap), (cap))
ORV_CALL(void, glDisable, (GLenum cap), (cap))
ORV_CALL(GLboolean, glIsEnabled, (GLenum cap), (cap))
ORV_CALL(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
ORV_CALL(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
ORV_CALL(void, glDepthMask, (GLboolean flag), (flag))
ORV_CALL(void, glCullFace, (GLenum mode), (mode))
ORV_CALL(void, glLineWidth, (GLfloat width), (width))
ORV_CALL(void, glHint, (GLenum target, GLenum mode), (target, mode))
ORV_CALL(void, glMatrixMode, (GLenum mode), (mode))
ORV_CALL(void, glLoadIdentity, (), ())
ORV_CALL(void, glPushMatrix, (), ())
ORV_CALL(void, glPopMatrix, (), ())
ORV_CALL(void, glMultMatrixf, (const GLfloat* m), (m))
ORV_CALL(void, glMultMatrixd, (const GLdouble* m), (m))
ORV_CALL(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ORV_CALL(void, glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ORV_CALL(void, glRotatef, (GLfloat a, GLfloat x, GLfloat y, GLfloat z), (a, x, y, z))
ORV_CALL(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ORV_CALL(void, glFrustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
         (l, r, b, t, n, f))
ORV_CALL(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
         (l, r, b, t, n, f))
ORV_CALL(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
ORV_CALL(void, glLightf, (GLenum light, GLenum name, GLfloat v), (light, name, v))
ORV_CALL(void, glLightfv, (GLenum light, GLenum name, const GLfloat* v), (light, name, v))
ORV_CALL(void, glLightModeli, (GLenum name, GLint v), (name, v))
ORV_CALL(void, glLightModelfv, (GLenum name, const GLfloat* v), (name, v))
ORV_CALL(void, glMaterialf, (GLenum face, GLenum name, GLfloat v), (face, name, v))
ORV_CALL(void, glMaterialfv, (GLenum face, GLenum name, const GLfloat* v), (face, name, v))
ORV_CALL(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
ORV_CALL(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
ORV_CALL(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
ORV_CALL(void, glTexParameteri, (GLenum target, GLenum name, GLint v), (target, name, v))
ORV_CALL(void, glTexEnvi, (GLenum target, GLenum name, GLint v), (target, name, v))
ORV_CALL(void, glGetTexEnviv, (GLenum target, GLenum name, GLint* v), (target, name, v))
ORV_CALL(void, glTexImage2D,
         (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
          GLenum format, GLenum type, const GLvoid* pixels),
         (target, level, internal, w, h, border, format, type, pixels))
ORV_CALL(void, glPixelStorei, (GLenum name, GLint v), (name, v))
ORV_CALL(GLuint, glGenLists, (GLsizei range), (range))
ORV_CALL(void, glDeleteLists, (GLuint list, GLsizei range), (list, range))
ORV_CALL(void, glClear, (GLbitfield mask), (mask))
ORV_CALL(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
ORV_CALL(void, glReadPixels,
         (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels),
         (x, y, w, h, format, type, pixels))
ORV_CALL(void, glGetFloatv, (GLenum name, GLfloat* v), (name, v))
ORV_CALL(void, glGetDoublev, (GLenum name, GLdouble* v), (name, v))
ORV_CALL(void, glGetIntegerv, (GLenum name, GLint* v), (name, v))
ORV_CALL(void, glGetBooleanv, (GLenum name, GLboolean* v), (name, v))
ORV_CALL(GLenum, glGetError, (), ())
ORV_CALL(void, glFlush, (), ())
ORV_CALL(void, glFinish, (), ())
