// The kinds of scene object, one row each: what the object description reader matches a type
// line against, the parser it hands the block to, and how the scene tools name and describe an
// object of the kind. The reader's classification of lines, DescribeObject, KindName and the
// per-kind counts of the tools all go over these rows, so a new kind is its class (a
// SceneObject with a parser and a Describe), its ObjectKind value and one row (object_kinds.cpp).
#pragma once

#include <cstddef>

#include "objects/scene_object.h"

namespace orv {

class FieldWriter;
struct ParseContext;

struct ObjectKindInfo {
    // The type line's prefix in object description files. Case-sensitive, and it also matches
    // a longer word: any line that starts with "ps" is a particle system line.
    const char* keyword;
    ObjectKind kind;
    // Creates one object of the kind from the block that follows the type line (parsers.h).
    void (*parse)(ParseContext& ctx);
    // Writes the fields of the kind's own (after the common fields of DescribeObject).
    void (*describe)(const SceneObject& object, FieldWriter& out);
    // The kind's name in the scene dump and the tools ("kind").
    const char* name;
};

// The rows, in the order type lines are tested against their keywords.
struct ObjectKindTable {
    const ObjectKindInfo* rows;
    size_t count;

    const ObjectKindInfo* begin() const { return rows; }
    const ObjectKindInfo* end() const { return rows + count; }
    size_t size() const { return count; }
    // The place of a row in the table (0 to size() - 1).
    size_t IndexOf(const ObjectKindInfo& row) const { return static_cast<size_t>(&row - rows); }
};

const ObjectKindTable& ObjectKinds();

// The first row, in table order, whose keyword starts `line`; null when none does.
const ObjectKindInfo* MatchObjectKind(const char* line);

// The row of `kind`; null for a value that has no row.
const ObjectKindInfo* FindObjectKind(ObjectKind kind);

}  // namespace orv
