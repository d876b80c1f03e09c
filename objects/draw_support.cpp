#include "objects/draw_support.h"

#include <GL/gl.h>

#include <cmath>

namespace orv {

Vec3 NormalizeOr(const Vec3& v, const Vec3& fallback) {
    const float length = Length(v);
    if (!(length > 0.0f) || !std::isfinite(length)) return fallback;
    return v / length;
}

float ViewAspect(int width, int height) {
    if (width <= 0 || height <= 0) return 4.0f / 3.0f;
    // Both sides are exact in float and the quotient is rounded once: every 4:3 size gives
    // the same float as 4 / 3.
    return static_cast<float>(width) / static_cast<float>(height);
}

void LoadEnvFrustum(float fov, float aspect) {
    const float half_width = aspect * fov;
    glLoadIdentity();
    glFrustum(-half_width, half_width, -fov, fov, 1.0, 1000.0);
}

void PushEnvProjection(float fov, float aspect) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    LoadEnvFrustum(fov, aspect);
    glMatrixMode(GL_MODELVIEW);
}

void PopEnvProjection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void ResetTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace orv
