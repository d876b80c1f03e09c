#include "objects/object_kinds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/objects/object_fixture.h"

namespace orv {
namespace {

using testing::Fields;
using testing::ReadOne;

// Each row's parser makes an object of the row's kind, and the scene dump names and describes
// it by the same row: the kind's name, then fields of its own beyond the three common ones.
TEST(ObjectKinds, EveryRowReadsAndDescribesItsOwnKind) {
    std::set<std::string> keywords, names;
    for (const ObjectKindInfo& row : ObjectKinds()) {
        SCOPED_TRACE(row.keyword);
        EXPECT_TRUE(keywords.insert(row.keyword).second) << "keyword used twice";
        EXPECT_TRUE(names.insert(row.name).second) << "name used twice";

        const SceneObject* object = ReadOne(row.keyword, "");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->kind(), row.kind);
        EXPECT_STREQ(KindName(*object), row.name);
        const testing::FieldMap fields = Fields(*object);
        EXPECT_EQ(fields["kind"], row.name);
        EXPECT_GT(fields.values.size(), 3u) << "no fields of the kind's own";
        EXPECT_TRUE(fields.duplicates.empty());
    }
}

}  // namespace
}  // namespace orv
