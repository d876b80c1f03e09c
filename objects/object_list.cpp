/*
 * Owns a scene's objects in one vector of unique pointers, while lists hold raw pointers into it.
 * Objects are only added at the back: Keep hands back the pointer that AppendObject appends to a
 * list. ObjectNames indexes each list incrementally, catching up on the objects appended since its
 * last lookup.
 */
#include "objects/object_list.h"

#include <cstring>
#include <utility>

namespace orv {

// The returned pointer survives growth of objects_, since a reallocation moves only the
// unique_ptrs.
SceneObject* ObjectStore::Keep(std::unique_ptr<SceneObject> object) {
    objects_.push_back(std::move(object));
    return objects_.back().get();
}

void AppendObject(ObjectStore& store, ObjectList& list, std::unique_ptr<SceneObject> object) {
    list.push_back(store.Keep(std::move(object)));
}

SceneObject* FindObject(const ObjectList& list, const char* name) {
    for (SceneObject* object : list) {
        if (std::strcmp(object->name, name) == 0) return object;
    }
    return nullptr;
}

SceneObject* ObjectNames::Find(const ObjectList& list, const char* name) {
    Index& index = lists_[&list];
    // An index counting more entries than the list holds, or whose last slot no longer holds the
    // recorded object, belongs to a shrunk or refilled list; for example, indexed 3 with a list of
    // size 2 resets to 0.
    const bool replaced = index.indexed > list.size() ||
                          (index.indexed > 0 && list[index.indexed - 1] != index.last);
    if (replaced) index = Index{};
    for (; index.indexed < list.size(); ++index.indexed) {
        SceneObject* object = list[index.indexed];
        index.first.emplace(object->name, object);  // an earlier object keeps the name
        index.last = object;
    }
    const auto found = index.first.find(name);
    return found == index.first.end() ? nullptr : found->second;
}

void UpdateList(const ObjectList& list, double seconds) {
    for (SceneObject* object : list) object->Update(seconds);
}

}  // namespace orv
