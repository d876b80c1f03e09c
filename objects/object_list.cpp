#include "objects/object_list.h"

#include <cstring>
#include <utility>

namespace orv {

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

void UpdateList(const ObjectList& list, double seconds) {
    for (SceneObject* object : list) object->Update(seconds);
}

}  // namespace orv
