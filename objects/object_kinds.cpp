/*
 * Builds the one table of object kinds and answers the two lookups on it: by the prefix of a type
 * line and by kind value. Each row pairs a keyword with its parser, a describe function that casts
 * the object to the row's class, and a dump name. Both lookups walk the rows in table order and
 * return a pointer into the static array.
 */
#include "objects/object_kinds.h"

#include <iterator>

#include "objects/billboard.h"
#include "objects/block_reader.h"
#include "objects/describe.h"
#include "objects/flame.h"
#include "objects/flare.h"
#include "objects/mesh.h"
#include "objects/parsers.h"
#include "objects/particle_system.h"
#include "objects/sphere.h"

namespace orv {
namespace {

// An unchecked downcast, valid only when the object's class is the row's class, so each row's kind
// and template argument must agree.
template <class Kind>
void DescribeAs(const SceneObject& object, FieldWriter& out) {
    static_cast<const Kind&>(object).Describe(out);
}

// Keywords are tested in this order and the first match wins, so a keyword that starts with
// another row's keyword must come before it.
constexpr ObjectKindInfo kRows[] = {
    {"sphere", ObjectKind::kSphere, ParseSphere, DescribeAs<Sphere>, "sphere"},
    {"billboard", ObjectKind::kBillboard, ParseBillboard, DescribeAs<Billboard>, "billboard"},
    {"flare", ObjectKind::kFlare, ParseFlare, DescribeAs<Flare>, "flare"},
    {"mesh", ObjectKind::kMesh, ParseMesh, DescribeAs<Mesh>, "mesh"},
    {"flame", ObjectKind::kFlame, ParseFlame, DescribeAs<Flame>, "flame"},
    {"ps", ObjectKind::kParticleSystem, ParseParticleSystem, DescribeAs<ParticleSystem>, "ps"},
};

// std::size counts the rows at compile time, so adding a row needs no other change here.
constexpr ObjectKindTable kTable{kRows, std::size(kRows)};

}  // namespace

const ObjectKindTable& ObjectKinds() {
    return kTable;
}

// A line "flame big" fails "flare" at its fourth character and reaches the "flame" row.
const ObjectKindInfo* MatchObjectKind(const char* line) {
    for (const ObjectKindInfo& row : kTable) {
        if (StartsWith(line, row.keyword)) return &row;
    }
    return nullptr;
}

const ObjectKindInfo* FindObjectKind(ObjectKind kind) {
    for (const ObjectKindInfo& row : kTable) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

}  // namespace orv
