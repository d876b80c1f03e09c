#include "resources/scene_resources.h"

#include <memory>

#include "resources/geometry.h"
#include "resources/texture.h"

namespace orv {

bool SceneResources::FindTextureId(const char* path, uint32_t* id) const {
    const TextureEntry* entry = FindTexture(SceneTextures(), path);
    if (!entry) return false;
    *id = entry->id;
    return true;
}

uint32_t SceneResources::GeometryListId(GeometryList which) const {
    switch (which) {
        case GeometryList::kEnv: return EnvGeometry().list;
        case GeometryList::kSphere: return SphereGeometry().list;
        case GeometryList::kNoisedSphere: return NoisedSphereGeometry().list;
        case GeometryList::kCurrent: return CurrentGeometry().list;
        case GeometryList::kAtmosphere: return AtmosphereList();
        case GeometryList::kScatter: return ScatterList();
        case GeometryList::kRing: return RingList();
    }
    return 0;
}

std::vector<TextureInfo> SceneResources::TextureList() const {
    std::vector<TextureInfo> list;
    const TextureLibrary& library = SceneTextures();
    for (size_t i = 0; i < library.size(); ++i) list.push_back({library[i].path, library[i].id});
    return list;
}

void SceneResources::LoadTextures(const char* list_entry) {
    LoadTextureList(SceneTextures(), list_entry, true);
}

void SceneResources::LoadBuiltinGeometry() { orv::LoadBuiltinGeometry(); }

void SceneResources::LoadCurrentGeometry(const char* entry) {
    LoadGeometry(CurrentGeometry(), entry, false);
}

uint32_t SceneResources::LoadStandaloneImage(const char* name) {
    // The loading-screen pictures live outside the library for the life of the process.
    static std::vector<std::unique_ptr<TextureEntry>> images;
    images.push_back(std::make_unique<TextureEntry>());
    LoadTextureImage(*images.back(), name);
    return images.back()->id;
}

SceneResources& CurrentSceneResources() {
    static SceneResources resources;
    return resources;
}

}  // namespace orv
