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

// A file full of bad lines gives at most so many warnings: the rest are neither kept nor printed.
TEST(Warn, StopsRecordingAndPrintingAfterTenThousand) {
    ClearDiagnostics();
    SetDiagnosticsEcho(true);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 25000; ++i) Warn("a.txt", i + 1, "bad line");
    const std::string printed = testing::internal::GetCapturedStderr();
    SetDiagnosticsEcho(false);
    ASSERT_EQ(Diagnostics().size(), 10001u);
    EXPECT_EQ(Diagnostics()[9999].line, 10000);
    EXPECT_EQ(Diagnostics().back().message.find("too many warnings"), 0u);
    size_t lines = 0;
    for (char c : printed) lines += c == '\n';
    EXPECT_EQ(lines, 10001u);
    EXPECT_NE(printed.find("orvello: too many warnings"), std::string::npos);
    ClearDiagnostics();
}

}  // namespace
}  // namespace orv
