#include "objects/draw_support.h"

#include <cmath>

#include "resources/gl_api.h"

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

bool SphereOutsideView(const float modelview[16], const float projection[16], float radius) {
    // The clip matrix C = projection x modelview; a model-space point p is inside the view
    // volume when -w <= x, y, z <= w for (x, y, z, w) = C p. Each of the six inequalities is a
    // plane (row 3 +- row i of C) in model space.
    double c[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += static_cast<double>(projection[k * 4 + row]) * modelview[col * 4 + k];
            }
            c[col * 4 + row] = sum;
        }
    }
    const auto at = [&c](int row, int col) { return c[col * 4 + row]; };
    for (int axis = 0; axis < 3; ++axis) {
        for (double sign : {1.0, -1.0}) {
            double plane[4];
            for (int col = 0; col < 4; ++col) plane[col] = at(3, col) + sign * at(axis, col);
            const double normal =
                std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            const double reach = radius * normal;
            const double margin = 0.01 * reach + 1e-4 * std::fabs(plane[3]) + 1e-6;
            // plane[3] is the plane's value at the model origin, the sphere's centre.
            if (plane[3] + reach < -margin) return true;
        }
    }
    return false;
}

void CallListInView(uint32_t list, const ListSummary& summary) {
    if (summary.known && std::isfinite(summary.radius)) {
        GLfloat modelview[16], projection[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        if (SphereOutsideView(modelview, projection, summary.radius)) {
            const float* c = summary.colour;
            if (summary.setsColour) glColor4f(c[0], c[1], c[2], c[3]);
            if (summary.setsNormal) glNormal3f(summary.normal.x, summary.normal.y, summary.normal.z);
            if (summary.setsTexCoord) glTexCoord2f(summary.texCoord.u, summary.texCoord.v);
            return;
        }
    }
    glCallList(list);
}

void ResetTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace orv
