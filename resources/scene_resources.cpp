/*
 * A thin front over the texture and geometry loaders. Each method hands its own texture library,
 * built-in geometry or current mesh to the shared loading and lookup functions, and reads ids and
 * summaries back out. The load methods fill these members; the lookups only read them.
 */
#include "resources/scene_resources.h"

namespace orv {

// When the path is not listed, *id is left untouched.
bool SceneResources::FindTextureId(const char* path, uint32_t* id) const {
    const TextureEntry* entry = FindTexture(textures_, path);
    if (!entry) return false;
    *id = entry->id;
    return true;
}

uint32_t SceneResources::GeometryListId(GeometryList which) const {
    switch (which) {
        case GeometryList::kEnv: return builtin_.env.list;
        case GeometryList::kSphere: return builtin_.sphere.list;
        case GeometryList::kNoisedSphere: return builtin_.noisedSphere.list;
        case GeometryList::kCurrent: return current_.list;
        case GeometryList::kAtmosphere: return builtin_.effects.atmosphere;
        case GeometryList::kScatter: return builtin_.effects.scatter;
        case GeometryList::kRing: return builtin_.effects.ring;
    }
    // Reached only for a value outside the enumeration, which gives 0 just as a list that is not
    // loaded does.
    return 0;
}

ListSummary SceneResources::GeometrySummary(GeometryList which) const {
    switch (which) {
        case GeometryList::kEnv: return builtin_.env.summary;
        case GeometryList::kSphere: return builtin_.sphere.summary;
        case GeometryList::kNoisedSphere: return builtin_.noisedSphere.summary;
        case GeometryList::kCurrent: return current_.summary;
        case GeometryList::kAtmosphere: return builtin_.effects.atmosphereSummary;
        case GeometryList::kScatter: return builtin_.effects.scatterSummary;
        case GeometryList::kRing: return builtin_.effects.ringSummary;
    }
    // As above: an out-of-range value gets an empty summary.
    return {};
}

// Copies the path and id of each entry, so the result stays valid after later loads.
std::vector<TextureInfo> SceneResources::TextureList() const {
    std::vector<TextureInfo> list;
    for (size_t i = 0; i < textures_.size(); ++i)
        list.push_back({textures_[i].path, textures_[i].id});
    return list;
}

void SceneResources::LoadTextures(const char* list_entry) {
    LoadTextureList(textures_, list_entry, true);
}

// Qualified with orv:: so that the call reaches the free function rather than this member of the
// same name.
void SceneResources::LoadBuiltinGeometry() { orv::LoadBuiltinGeometry(builtin_); }

void SceneResources::LoadCurrentGeometry(const char* entry) {
    LoadGeometry(current_, entry, false);
}

uint32_t SceneResources::LoadStandaloneImage(const char* name) {
    // Kept outside the library so that texture lookups never find them.
    standalone_images_.push_back(std::make_unique<TextureEntry>());
    // Each picture has its own unique_ptr, so its entry's address stays fixed as more are added.
    // An entry that failed to load is still kept, and its id of 0 is returned.
    LoadTextureImage(*standalone_images_.back(), name);
    return standalone_images_.back()->id;
}

}  // namespace orv
