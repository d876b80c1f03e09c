// Small pieces the Draw operations of the scene objects share: a normalisation that cannot
// produce NaN, the private frustum of objects hung at a fixed offset from the eye ("env"), and
// the texture-matrix reset every kind ends with.
#pragma once

#include <cstdint>

#include "core/math3d.h"
#include "resources/geometry.h"

namespace orv {

// v scaled to unit length, or `fallback` when v has no direction (zero, or a length that is
// not a positive finite number). Scene data can put an object exactly where a direction is
// taken from (the camera, the screen centre, the origin); one frame drawn with a fixed
// direction is harmless, NaN in a matrix or vertex is not.
Vec3 NormalizeOr(const Vec3& v, const Vec3& fallback);

// Width / height of a view, the proportions the scene's perspectives are given so that a
// sphere stays round on any window. A 4:3 view gives exactly 1.3333334f, the factor the fixed
// 4:3 frustums were written with, so 4:3 pictures keep every bit. A view with no area counts
// as 4:3.
float ViewAspect(int width, int height);

// Replaces the current matrix (the caller has selected and pushed the projection) by the
// frustum of "env" objects: half-height `fov` and half-width `fov` x `aspect` at the near
// distance 1, far 1000.
void LoadEnvFrustum(float fov, float aspect);

// On the projection stack: push, then LoadEnvFrustum; the modelview matrix is current after.
void PushEnvProjection(float fov, float aspect);
// Pops the projection pushed by PushEnvProjection; the modelview matrix is current after.
void PopEnvProjection();

// Texture matrix := identity; the modelview matrix is current after.
void ResetTextureMatrix();

// True when the sphere of `radius` about the model origin lies wholly outside the view volume
// of `modelview` and `projection` (column-major, as GL keeps them), by a margin that rounding
// in the driver's clipping cannot cross: nothing inside it could reach a pixel.
bool SphereOutsideView(const float modelview[16], const float projection[16], float radius);

// Calls `list`. When the list's geometry lies wholly outside the view volume of the current
// matrices it could draw nothing: then only the current normal, texture coordinate and colour
// it would have left are set, so that the GL state ends as if it had run.
void CallListInView(uint32_t list, const ListSummary& summary);

}  // namespace orv
