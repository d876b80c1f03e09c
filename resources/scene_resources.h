// The textures and geometry of one loaded scene, and the lookups that the object parsers, the
// overlay and the tools make in them: texture ids by archive path, and the display lists of the
// built-in and loaded geometry. Each SceneResources value owns its own texture library,
// geometry and pictures; nothing is shared between two values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/geometry.h"
#include "resources/texture.h"

namespace orv {

enum class GeometryList {
    kEnv,           // sky sphere seen from inside
    kSphere,        // the plain sphere
    kNoisedSphere,  // the sphere with noise
    kCurrent,       // the mesh of the last "geometry" line
    kAtmosphere,
    kScatter,
    kRing,
};

struct TextureInfo {
    std::string path;
    uint32_t id;
};

// Movable, not copyable. The OpenGL textures and display lists it names are not deleted with
// it: objects that took an id keep drawing it for the life of the GL context.
class SceneResources {
public:
    // Looks a full archive path ("textures\x.jpg") up in the texture library; true and the id
    // when it is listed.
    bool FindTextureId(const char* path, uint32_t* id) const;
    // The display list id of a geometry (0 when it is not loaded).
    uint32_t GeometryListId(GeometryList which) const;
    // What that list is known to do (nothing while it is not loaded).
    ListSummary GeometrySummary(GeometryList which) const;
    // The texture library in list order.
    std::vector<TextureInfo> TextureList() const;

    // Loads the texture list entry into the texture library, reporting progress after each
    // listed texture.
    void LoadTextures(const char* list_entry);
    // Builds the built-in geometry (meshes and the sphere effect lists). Needs a GL context.
    void LoadBuiltinGeometry();
    // Loads a mesh entry into the current geometry (without noise), for "geometry" lines.
    void LoadCurrentGeometry(const char* entry);
    // Loads a picture from "textures\NAME" outside the texture list (the loading screen);
    // returns its texture id, or 0 when it cannot be loaded. The picture lives as long as this.
    uint32_t LoadStandaloneImage(const char* name);

private:
    TextureLibrary textures_;
    BuiltinGeometry builtin_;
    GeometryHolder current_;
    std::vector<std::unique_ptr<TextureEntry>> standalone_images_;
};

}  // namespace orv
