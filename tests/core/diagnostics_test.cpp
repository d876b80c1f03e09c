/*
 * Tests the report path: ReportLine formats a report as the program prints it; Alert, ReportError
 * and ReportNotice hand each report to the installed report service or else print its line to
 * stderr; Warn records diagnostics, passes them on only while echo is on, and stops after a cap.
 * Receive stands in as the report service and stores KIND|LINE strings in Received, which each
 * test clears first. ScopedServices installs a service table for its scope, and ClearDiagnostics
 * resets the record between tests.
 */
#include "core/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services.h"

namespace orv {
namespace {

// What a report channel installed by a test received, one line per report: KIND|LINE.
std::vector<std::string>& Received() {
    // A function-local static, so it exists before any test installs Receive and keeps its entries
    // until a test clears it.
    static std::vector<std::string> received;
    return received;
}

void Receive(const Report& report) {
    const char* kind = "";
    // A kind outside these four would leave the empty string as its word.
    switch (report.kind) {
        case ReportKind::kNotice:
            kind = "notice";
            break;
        case ReportKind::kWarning:
            kind = "warning";
            break;
        case ReportKind::kError:
            kind = "error";
            break;
        case ReportKind::kAlert:
            kind = "alert";
            break;
    }
    Received().push_back(std::string(kind) + "|" + ReportLine(report));
}

TEST(ReportLine, EachKindReadsAsTheProgramPrintsIt) {
    struct Case {
        Report report;
        const char* line;
    } cases[] = {
        {{ReportKind::kWarning, "bad value", "objs.txt", 12, ""},
         "orvello: objs.txt:12: bad value"},
        {{ReportKind::kWarning, "bad value", "objs.txt", 0, ""}, "orvello: objs.txt: bad value"},
        {{ReportKind::kWarning, "too many", "", 0, ""}, "orvello: too many"},
        {{ReportKind::kWarning, "no entry", "", 3, ""}, "orvello: :3: no entry"},
        {{ReportKind::kAlert, "Unsupported image depth.", "", 0, "TGA"},
         "orvello: TGA: Unsupported image depth."},
        {{ReportKind::kAlert, "text", "", 0, ""}, "orvello: : text"},
        {{ReportKind::kError, "cannot open x: gone", "ignored", 4, "ignored"},
         "orvello: cannot open x: gone"},
        {{ReportKind::kNotice, "0.250 s: loaded", "", 0, ""}, "orvello: 0.250 s: loaded"},
    };
    // The cases pin the rules: a warning shows its entry and line as "entry:line:", drops the line
    // when it is zero and drops both only when the entry is empty and the line zero; an alert
    // always shows its caption, even an empty one; an error ignores entry, line and caption.
    for (const Case& c : cases) EXPECT_EQ(ReportLine(c.report), c.line);
}

// Alerts, errors and notices always reach the channel; without one, their line goes to stderr.
// None is recorded as a warning.
TEST(ReportChannel, TakesEveryReportElseStderrHasTheLine) {
    // Cleared first so the final check that nothing was recorded sees only this test's reports.
    ClearDiagnostics();
    // No service is installed yet, so each of the three reports must reach stderr, formatted from
    // its printf-style arguments.
    testing::internal::CaptureStderr();
    Alert("Unsupported image depth.", "TGA");
    ReportError("cannot open %s: %s", "/data/data.sdd", "no such file");
    ReportNotice("%.3f s: %s", 0.25, "textures loaded");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvello: TGA: Unsupported image depth.\n"
              "orvello: cannot open /data/data.sdd: no such file\n"
              "orvello: 0.250 s: textures loaded\n");

    Received().clear();
    Services services;
    services.report = Receive;
    {
        const ScopedServices installed(services);
        testing::internal::CaptureStderr();
        Alert("ARCH:Can't load JPG file: a.jpg", "Error");
        // A 3000-character message shows that formatting does not cut long text before it reaches
        // the service.
        ReportError("%s", std::string(3000, 'x').c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the channel decides";
    }
    // Two receipts in call order, each already formatted as ReportLine gives it.
    ASSERT_EQ(Received().size(), 2u);
    EXPECT_EQ(Received()[0], "alert|orvello: Error: ARCH:Can't load JPG file: a.jpg");
    EXPECT_EQ(Received()[1], "error|orvello: " + std::string(3000, 'x')) << "long texts are whole";
    EXPECT_EQ(EngineServices().report, nullptr) << "the table before is back";
    EXPECT_TRUE(Diagnostics().empty());
}

TEST(Warn, IsRecordedAndReachesTheChannelOnlyWithEchoOn) {
    ClearDiagnostics();
    Received().clear();
    Services services;
    services.report = Receive;
    const ScopedServices installed(services);
    // Echo is off at this point, so this warning is recorded but not passed to Receive.
    Warn("objs.txt", 7, "\"%s\" line ignored", "spin");
    SetDiagnosticsEcho(true);
    Warn("env.txt", 0, "list is missing");
    SetDiagnosticsEcho(false);
    ASSERT_EQ(Diagnostics().size(), 2u);
    EXPECT_EQ(Diagnostics()[0].message, "\"spin\" line ignored");
    EXPECT_EQ(Diagnostics()[0].line, 7);
    EXPECT_EQ(Received(), (std::vector<std::string>{"warning|orvello: env.txt: list is missing"}));
    ClearDiagnostics();
}

// A file full of bad lines gives at most so many warnings: the rest are neither kept nor printed.
TEST(Warn, StopsRecordingAndPrintingAfterTenThousand) {
    // 25000 warnings: the first 10000 are kept as given, then one "too many warnings" entry is
    // added and the rest are dropped, 10001 in all; with echo on, stderr receives the same 10001
    // lines.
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
    EXPECT_EQ(printed.find("orvello: a.txt:1: bad line\n"), 0u);
    EXPECT_NE(printed.find("orvello: too many warnings"), std::string::npos);
    ClearDiagnostics();
}

}  // namespace
}  // namespace orv
