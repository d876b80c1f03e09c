/*
 * Helpers shared by every scene object: translating the modelview matrix to the object's position,
 * and looking up a texture by path while setting the TGA flag from its ending.
 */
#include "objects/scene_object.h"

#include <cstring>

#include "resources/gl_api.h"
#include "resources/scene_resources.h"

namespace orv {

void SceneObject::TranslateToPosition() const { glTranslatef(position.x, position.y, position.z); }

bool EndsInTga(const char* path) {
    const size_t n = std::strlen(path);
    // The length check keeps path + n - 3 inside the string, so a path shorter than three
    // characters returns false.
    return n >= 3 && std::strcmp(path + n - 3, "tga") == 0;
}

void SceneObject::SetTexture(const SceneResources& resources, const char* path) {
    tgaTexture = EndsInTga(path);
    texturePath = path;
    uint32_t id = 0;
    if (resources.FindTextureId(path, &id)) textureId = id;
}

}  // namespace orv
