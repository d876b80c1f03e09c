/*
 * Drives RunFrame over a one-world run whose three passes each hold a Probe: a billboard that logs
 * its Update and Draw calls and records the blend function, camera and view size it was drawn
 * with. The log shows the order of updates and draws across frames. The other tests read the run's
 * counters, the GL state a frame leaves behind, and the allocation counter over many frames.
 */
#include "app/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/gl_state.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "core/random.h"
#include "overlay/overlay.h"
#include "platform/headless_gl.h"
#include "resources/gl_api.h"
#include "resources/scene_resources.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/one_world_run.h"



namespace orv {
namespace {

// Records the order of Update and Draw calls, and the GL blend function and frame context
// it saw.
struct Probe : SceneObject {
    Probe(std::vector<std::string>* log, const char* tag)
        : SceneObject(ObjectKind::kBillboard), log_(log), tag_(tag) {}
    void Draw(const FrameContext& frame) override {
        log_->push_back("draw " + tag_);
        // Read at draw time, so it holds whatever blend function the earlier steps of the frame
        // left.
        glGetIntegerv(GL_BLEND_DST, &blendDst);
        camera = &frame.camera;
        width = frame.width;
        height = frame.height;
    }
    void Update(double) override { log_->push_back("update " + tag_); }
    GLint blendDst = 0;
    const Camera* camera = nullptr;
    int width = 0, height = 0;
    // Not owned. RunningFramesAllocatesNothing repoints it at a scratch vector.
    std::vector<std::string>* log_;
    std::string tag_;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        test::StartOneWorldRun(env_, world_, {&first_}, {&main_}, {&post_});
        // Digit glyphs are built here, from default resources, so frames that show the clock or
        // the rate have them.
        BuildDigitGlyphs(SceneResources{}, CurrentRun().glyphs);
    }
    // Resets the run so no later test draws these probes.
    void TearDown() override { CurrentRun() = SceneRun{}; }

    platform::HeadlessGL gl_{64, 48};
    std::vector<std::string> log_, scratch_;
    Probe first_{&log_, "first"}, main_{&log_, "main"}, post_{&log_, "post"};
    Environment env_;
    World world_;
};

TEST_F(FrameTest, FirstFrameDrawsBeforeAnyUpdateThenPassesInOrder) {
    RunFrame(1.0 / 60);
    // No update on the first frame: each object is drawn before it is first updated.
    EXPECT_EQ(log_, (std::vector<std::string>{"draw first", "draw main", "draw post"}));
    log_.clear();
    RunFrame(1.0 / 60);
    EXPECT_EQ(log_, (std::vector<std::string>{"update first", "update main", "update post",
                                              "draw first", "draw main", "draw post"}));
}

TEST_F(FrameTest, EveryDrawSeesTheRunsCameraAndTheViewSize) {
    RunFrame(1.0 / 60);
    for (const Probe* probe : {&first_, &main_, &post_}) {
        EXPECT_EQ(probe->camera, &CurrentRun().camera) << probe->tag_;
        EXPECT_EQ(probe->width, 64) << probe->tag_;
        EXPECT_EQ(probe->height, 48) << probe->tag_;
    }
}

TEST_F(FrameTest, NoWorldClearsOnlyAndCountsNoFrame) {
    CurrentRun().currentWorld = nullptr;
    RunFrame(0.5);
    RunFrame(0.6);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(CurrentRun().frameCount, 0u);
}

TEST_F(FrameTest, FrameRatePeriodClosesAfterJustOverASecond) {
    // Four frames of 0.25 s add up to exactly 1 s, which does not close the period.
    for (int i = 0; i < 4; ++i) RunFrame(0.25);  // exactly 1 s: not over it yet
    EXPECT_EQ(CurrentRun().framesPerSecond, 0);
    RunFrame(0.25);
    EXPECT_EQ(CurrentRun().framesPerSecond, 4) << "frames counted before this one closed it";
    EXPECT_EQ(CurrentRun().frameCount, 1u);
}

TEST_F(FrameTest, BlendFunctionAtTheNextFirstPassIsTheOverlaysChoice) {
    // Two frames each time, because the blend function the overlay leaves at the end of one frame
    // is what the next frame's first pass sees.
    RunFrame(0.01);
    RunFrame(0.01);
    EXPECT_EQ(first_.blendDst, GL_ONE_MINUS_SRC_ALPHA) << "no clock, no rate: step 9's choice";
    CurrentSettings().showClock = true;
    RunFrame(0.01);
    RunFrame(0.01);
    EXPECT_EQ(first_.blendDst, GL_ONE) << "the clock leaves additive blending";
    CurrentSettings().showClock = false;
}

TEST_F(FrameTest, LightsFollowTheWorldsSystemFlag) {
    GLfloat pos[4];
    world_.system = true;
    RunFrame(0.01);
    // Light positions are stored in eye coordinates: the origin seen from the camera.
    glMatrixMode(GL_MODELVIEW);
    // GL stores a light position transformed by the model-view matrix current when it was set, so
    // a light at the world origin ends up at the view's translation column, entries 12 to 14.
    glGetLightfv(GL_LIGHT1, GL_POSITION, pos);
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);  // the view RenderFrame applied last
    EXPECT_NEAR(pos[0], view[12], 1e-1f);
    EXPECT_NEAR(pos[1], view[13], 1e-1f);
    EXPECT_NEAR(pos[2], view[14], 1e-1f);
}

TEST_F(FrameTest, RunningFramesAllocatesNothing) {
    CurrentSettings().showClock = true;
    CurrentSettings().showFps = true;
    RunFrame(0.01);  // first frame fills the pass lists
    RunFrame(0.01);
    log_.reserve(1000);
    log_.clear();
    // The probes log with std::string; measure with logging turned into no-ops.
    first_.log_ = main_.log_ = post_.log_ = &scratch_;
    // Room for the six entries logged per frame (three updates, three draws). The capacity is kept
    // across clear, so the log itself never allocates.
    scratch_.reserve(64);
    const long before = orv::test::AllocationCount();
    for (int i = 0; i < 200; ++i) {
        scratch_.clear();
        RunFrame(0.07);  // crosses camera keys and frame-rate periods too
    }
    // Any heap allocation in 200 frames of 0.07 s each, about 14 s of run time, fails the test.
    EXPECT_EQ(orv::test::AllocationCount() - before, 0);
    CurrentSettings().showClock = false;
    CurrentSettings().showFps = false;
}

}  // namespace
}  // namespace orv
