#include "core/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

TEST(Alert, GoesToTheHandlerElseToStderrAndIsNotRecorded) {
    ClearDiagnostics();
    testing::internal::CaptureStderr();
    Alert("Unsupported image depth.", "TGA");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvello: TGA: Unsupported image depth.\n");

    static std::vector<std::string> shown;
    shown.clear();
    SetAlertHandler([](const char* text, const char* caption) {
        shown.push_back(std::string(caption) + "|" + text);
    });
    testing::internal::CaptureStderr();
    Alert("ARCH:Can't load JPG file: a.jpg", "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the handler decides what is shown";
    SetAlertHandler(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"Error|ARCH:Can't load JPG file: a.jpg"}));
    EXPECT_TRUE(Diagnostics().empty());
}

}  // namespace
}  // namespace orv
