// The common base of everything drawn in the 3D scene. Objects are created by the object
// description reader, appended to exactly one object list and kept as long as the scene by its
// object store; each frame they receive Update with the elapsed time and Draw with the frame's
// context.
#pragma once

#include <cstdint>
#include <string>

#include "camera/camera.h"
#include "core/math3d.h"

namespace orv {

class SceneResources;

// The class of a scene object; each has its row in ObjectKinds (objects/object_kinds.h).
enum class ObjectKind : uint8_t {
    kSphere = 1,
    kBillboard = 2,
    kFlare = 3,
    kFlame = 4,
    kMesh = 5,
    kParticleSystem = 6,
};

// What every Draw of one frame shares: the camera the frame is seen through and the size of the
// view in pixels (what window-space drawing, such as a flare's glare, is laid out in).
struct FrameContext {
    const Camera& camera;
    int width;
    int height;
};

// Object names hold at most 14 characters.
constexpr size_t kObjectNameSize = 15;

class SceneObject {
public:
    explicit SceneObject(ObjectKind kind) : kind_(kind) {}
    virtual ~SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Renders the object for the frame's camera. Expects the rest GL state and leaves it so,
    // apart from the exceptions a kind documents.
    virtual void Draw(const FrameContext& frame) = 0;
    // Advances the object's own animation by `seconds` (not scaled by the Speed setting).
    virtual void Update(double seconds) = 0;

    ObjectKind kind() const { return kind_; }

    // Multiplies the modelview matrix by a translation to `position`.
    void TranslateToPosition() const;
    // Resolves a "texture" path in the scene's texture library: the TGA flag follows the path's
    // last three letters ("tga" only, lower case) whether or not the texture is found; the id
    // changes only when it is found. The path is remembered for tools.
    void SetTexture(const SceneResources& resources, const char* path);

    // The object this one rides on or circles (not owned); none when no "parent" line found one
    // (spheres, billboards, flares and flames read one).
    SceneObject* parent = nullptr;
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 look{0.0f, 0.0f, 1.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
    Vec3 basePosition{0.0f, 0.0f, 0.0f};
    Vec3 color{1.0f, 1.0f, 1.0f};
    float spinAngle = 0.0f;
    uint32_t textureId = 0;
    char name[kObjectNameSize] = {};
    bool textured = false;
    bool shown = true;
    bool tgaTexture = false;
    bool moon = false;
    float moonAngle = 0.0f;
    float moonSpeed = 0.5f;

    // The last path given to SetTexture ("" if none), for the scene tools.
    std::string texturePath;

private:
    ObjectKind kind_;
};

// True when the path ends in exactly "tga".
bool EndsInTga(const char* path);

}  // namespace orv
