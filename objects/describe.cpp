/*
 * Writes the fields every object shares, then hands the object to its kind's describe function
 * found in the kind table; a kind missing from that table is named "unknown" and gets no kind
 * fields.
 */
#include "objects/describe.h"

#include "objects/object_kinds.h"

namespace orv {

void FieldWriter::Reference(const char* key, const SceneObject* object) {
    String(key, object ? object->name : nullptr);
}

const char* KindName(const SceneObject& object) {
    const ObjectKindInfo* row = FindObjectKind(object.kind());
    return row ? row->name : "unknown";
}

void DescribeObject(const SceneObject& object, FieldWriter& out) {
    out.String("kind", KindName(object));
    out.String("name", object.name);
    out.String("texture", object.texturePath.empty() ? nullptr : object.texturePath.c_str());
    if (const ObjectKindInfo* row = FindObjectKind(object.kind())) row->describe(object, out);
}

}  // namespace orv
