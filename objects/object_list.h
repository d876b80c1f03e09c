// The objects of a loaded scene: one store that owns them, and ordered lists that point into it
// in the order the objects were read (an environment's passes, a world's own objects).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "objects/scene_object.h"

namespace orv {

using ObjectList = std::vector<SceneObject*>;

// Owns every object of one scene. Lists never own their objects; they stay valid as long as the
// store that keeps the objects (moving the store keeps them valid too).
class ObjectStore {
  public:
    // Takes `object` over and returns it.
    SceneObject* Keep(std::unique_ptr<SceneObject> object);
    size_t size() const { return objects_.size(); }

    // The particles of the store's particle systems, kept by the "dens" lines that make them so
    // that a scene's particles can be bounded (LoadLimits::particlesPerScene).
    size_t particles() const { return particles_; }
    // A system that held `before` particles now holds `after`.
    void RecountParticles(size_t before, size_t after) { particles_ += after - before; }

  private:
    std::vector<std::unique_ptr<SceneObject>> objects_;
    size_t particles_ = 0;
};

// Hands `object` to `store` and appends it at the back of `list`.
void AppendObject(ObjectStore& store, ObjectList& list, std::unique_ptr<SceneObject> object);

// The first object, front to back, whose name equals `name` exactly; null when none does.
SceneObject* FindObject(const ObjectList& list, const char* name);

// FindObject for the lists being filled while a scene loads, in constant time however long the
// lists grow: per list, a map from each name to the first object that has it, brought up to
// date with the objects appended since the last lookup. A list it follows may only grow (one
// that has been emptied or replaced is indexed afresh).
class ObjectNames {
  public:
    SceneObject* Find(const ObjectList& list, const char* name);

  private:
    struct Index {
        size_t indexed = 0;                 // list[0 .. indexed) are in `first`
        const SceneObject* last = nullptr;  // list[indexed - 1], to notice a replaced list
        std::unordered_map<std::string, SceneObject*> first;
    };
    std::unordered_map<const ObjectList*, Index> lists_;
};

// Advances every object of `list`, front to back, by `seconds`.
void UpdateList(const ObjectList& list, double seconds);

}  // namespace orv
