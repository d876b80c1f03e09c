// Where a picture goes in the area it fills: the rule the dialog's picture control and the
// preview window share.
#include <gtest/gtest.h>

#include "platform/display.h"

namespace orv::platform {
namespace {

TEST(FitPicture, FillsTheAreaKeepingProportionsCentred) {
    struct Case {
        const char* name;
        int32_t width, height, area_width, area_height;
        PicturePlace want;
    };
    // Each result scales by the smaller of the two area-to-picture ratios and then centres. For
    // 400x300 in 300x100 the ratio is 1/3, giving 133x100 and a margin of 167, split 83 left and
    // 84 right. In 100x200 the ratio is 1/4, giving 100x75 and y = 125 / 2 = 62.
    const Case cases[] = {
        {"same proportions, smaller area", 400, 300, 200, 150, {0, 0, 200, 150}},
        {"same proportions, larger area", 40, 30, 400, 300, {0, 0, 400, 300}},
        {"wider area: bars left and right", 400, 300, 300, 100, {83, 0, 133, 100}},
        {"taller area: bars above and below", 400, 300, 100, 200, {0, 62, 100, 75}},
        {"a half pixel rounds up", 4, 3, 2, 5, {0, 1, 2, 2}},
        {"the odd pixel of the margin goes right", 2, 2, 6, 3, {1, 0, 3, 3}},
        {"never thinner than a pixel", 1000, 1, 10, 10, {0, 4, 10, 1}},
        {"large sizes do not overflow", 100000, 100000, 40000, 30000, {5000, 0, 30000, 30000}},
        {"no picture", 0, 300, 100, 100, {0, 0, 0, 0}},
        {"no area", 400, 300, 100, 0, {0, 0, 0, 0}},
    };
    // The large case has products such as 100000 x 40000, beyond the int32_t range; the expected
    // 30000x30000 square is bounded by the area's height and centred with x = 10000 / 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PicturePlace got = FitPicture(c.width, c.height, c.area_width, c.area_height);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
    }
}

}  // namespace
}  // namespace orv::platform
