/*
 * Checks FrameProfile against a scripted cost: three probe objects, one per pass, each move a fake
 * clock and fake GL call counts on every Draw, so the profile's per-object medians, shares of the
 * frame and time outside the passes can be worked out by hand. The profile reads time and counts
 * only through the two functions given to its constructor. It sees each draw because RunFrames
 * installs it as the run's draw observer between Start and the last EndFrame.
 */
#include "app/frame_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/gl_state.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "core/random.h"
#include "platform/headless_gl.h"
#include "tests/support/one_world_run.h"

namespace orv {
namespace {

// The profile's clock and GL counts are these two values; each Draw of a probe moves them on
// by what the test says that object costs in the current frame.
double g_seconds = 0.0;
// Never reset between tests. Each Draw adds 10 calls, 300 list calls and 100 vertices, and
// RunFrames adds 7 calls per frame outside any pass.
platform::GlCallCounts g_counts;
double FakeClock() { return g_seconds; }
platform::GlCallCounts FakeCounts() { return g_counts; }

struct CostlyObject : SceneObject {
    CostlyObject(ObjectKind kind, const char* object_name) : SceneObject(kind) {
        // Longer names are cut to kObjectNameSize - 1 characters.
        std::strncpy(name, object_name, kObjectNameSize - 1);
    }
    void Draw(const FrameContext&) override {
        // costMs.at throws once more frames are drawn than costs were listed, so each probe is
        // good for exactly three frames.
        g_seconds += costMs.at(frame) / 1000.0;
        g_counts.calls += 10;
        g_counts.listCalls += 300;
        g_counts.vertices += 100;
        ++frame;
    }
    void Update(double) override {}
    std::vector<double> costMs;
    size_t frame = 0;
};

class FrameProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        sky_.costMs = {4.0, 1.0, 3.0};
        planet_.costMs = {2.0, 2.0, 8.0};
        glare_.costMs = {0.5, 0.5, 0.5};
        // The sky goes into the first pass, the planet into the main pass and the glare into the
        // last, one object each.
        test::StartOneWorldRun(env_, world_, {&sky_}, {&planet_}, {&glare_});
    }
    // Resets the run so no later test sees these objects or the observer.
    void TearDown() override { CurrentRun() = SceneRun{}; }

    // Three frames, each reported as 20 ms long.
    void RunFrames(FrameProfile& profile) {
        // Cleared again after the loop so the run never keeps pointing at a profile that has gone
        // out of scope.
        CurrentRun().drawObserver = &profile;
        profile.Start();
        for (int i = 0; i < 3; ++i) {
            g_counts.calls += 7;  // work outside the passes
            RunFrame(1.0 / 60);
            profile.EndFrame(20.0);
        }
        CurrentRun().drawObserver = nullptr;
    }

    platform::HeadlessGL gl_{64, 48};
    CostlyObject sky_{ObjectKind::kSphere, "Sky"};
    CostlyObject planet_{ObjectKind::kSphere, "Pla\"net"};
    CostlyObject glare_{ObjectKind::kFlare, ""};
    Environment env_;
    World world_;
};

TEST_F(FrameProfileTest, MediansSharesAndCountsPerObjectAndPass) {
    FrameProfile profile(FakeClock, FakeCounts, true);
    RunFrames(profile);

    ASSERT_EQ(profile.frames(), 3u);
    EXPECT_DOUBLE_EQ(profile.FrameMs(), 20.0);
    const std::vector<FrameProfile::PassRows> passes = profile.Passes();
    ASSERT_EQ(passes.size(), 3u);
    ASSERT_EQ(passes[0].objects.size(), 1u);
    ASSERT_EQ(passes[1].objects.size(), 1u);
    ASSERT_EQ(passes[2].objects.size(), 1u);

    const FrameProfile::Row& sky = passes[0].objects[0];
    EXPECT_EQ(sky.kind, "sphere");
    EXPECT_EQ(sky.name, "Sky");
    EXPECT_NEAR(sky.ms, 3.0, 1e-9) << "median of 4, 1, 3";
    // 3 ms of a 20 ms frame.
    EXPECT_NEAR(sky.share, 0.15, 1e-9);
    EXPECT_EQ(sky.calls, 10.0);
    EXPECT_EQ(sky.listCalls, 300.0);
    EXPECT_EQ(sky.vertices, 100.0);
    EXPECT_NEAR(passes[1].objects[0].ms, 2.0, 1e-9) << "median of 2, 2, 8";
    EXPECT_EQ(passes[2].objects[0].kind, "flare");

    EXPECT_NEAR(passes[1].total.ms, 2.0, 1e-9);
    EXPECT_EQ(passes[1].total.calls, 10.0);
    // Frames of 20 ms: 20 - (4 + 2 + 0.5), 20 - (1 + 2 + 0.5), 20 - (3 + 8 + 0.5).
    const FrameProfile::Row outside = profile.Outside();
    // The outside times are 13.5, 16.5 and 8.5 ms, and their median is 13.5.
    EXPECT_NEAR(outside.ms, 13.5, 1e-9);
    EXPECT_EQ(outside.calls, 7.0) << "the profile's own glFinish calls are not the frame's";
}

TEST_F(FrameProfileTest, TableAndJsonNameEveryObjectAndLeaveOutCountsNotTaken) {
    // With false, the table names the build option for GL counts and the JSON writes calls as null
    // instead of a number.
    FrameProfile profile(FakeClock, FakeCounts, false);
    RunFrames(profile);

    const std::string table = profile.Table();
    EXPECT_NE(table.find("Pla\"net"), std::string::npos) << table;
    EXPECT_NE(table.find("cmake -DORVELLO_GL_COUNTS=ON"), std::string::npos) << table;

    const std::string json = profile.Json();
    // The quote inside the name must come out backslash-escaped in the JSON.
    EXPECT_NE(json.find("\"name\":\"Pla\\\"net\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"kind\":\"flare\",\"name\":\"\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"calls\":null"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"calls\":10"), std::string::npos) << json;
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
}

}  // namespace
}  // namespace orv
