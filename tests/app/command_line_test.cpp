#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

struct CommandLineCase {
    const char* line;
    RunMode mode;
    int32_t parent;
};

TEST(ParseCommandLine, TableOfCommandLines) {
    const CommandLineCase cases[] = {
        // No switch: the configuration dialog.
        {"", RunMode::Configure, 0},
        {"orvello.scr", RunMode::Configure, 0},
        {"orvello.scr ", RunMode::Configure, 0},
        {"orvello.scr\t/s", RunMode::Configure, 0},  // only a space ends the module name
        {"\"C:\\Savers\\orvello.scr\"", RunMode::Configure, 0},
        // The switch letter, either switch character, either case.
        {"orvello.scr /c", RunMode::Configure, 0},
        {"orvello.scr /c:1234", RunMode::Configure, 1234},
        {"orvello.scr -C 1234", RunMode::Configure, 1234},
        {"orvello.scr /c1234", RunMode::Configure, 1234},
        {"orvello.scr /p 5678", RunMode::Preview, 5678},
        {"orvello.scr -P", RunMode::Preview, 0},
        {"orvello.scr /s", RunMode::Saver, 0},
        {"orvello.scr /S", RunMode::Saver, 0},
        {"orvello.scr  -s", RunMode::Saver, 0},
        {"orvello.scr /x", RunMode::Saver, 0},
        {"orvello.scr /", RunMode::Saver, 0},  // switch character at the very end
        {"orvello.scr /t", RunMode::Test, 0},
        {"orvello.scr -T", RunMode::Test, 0},
        // Only the first letter of a switch word counts, and only the first switch.
        {"orvello.scr /configure", RunMode::Configure, 0},
        {"orvello.scr /preview7", RunMode::Preview, 7},
        {"orvello.scr /save", RunMode::Saver, 0},
        {"orvello.scr /c -p 5", RunMode::Configure, 5},
        {"orvello.scr /s /p 5", RunMode::Saver, 0},
        // The window number: the first digits anywhere after the letter, read up to a non-digit.
        {"orvello.scr /p 12abc34", RunMode::Preview, 12},
        {"orvello.scr /p -5", RunMode::Preview, 5},
        {"orvello.scr /p window 0042", RunMode::Preview, 42},
        {"orvello.scr /p 2147483647", RunMode::Preview, 2147483647},
        // Too large for a window id: no window rather than a wrapped or undefined number.
        {"orvello.scr /p 2147483648", RunMode::Preview, 0},
        {"orvello.scr /c 99999999999999999999999999999999", RunMode::Configure, 0},
        {"orvello.scr /p 000000000000000000000000000000042", RunMode::Preview, 42},
        // A quoted module name is skipped whole, whatever it holds.
        {"\"C:\\Program Files\\my-saver -x\\orvello.scr\" /p 42", RunMode::Preview, 42},
        {"\"/opt/orv -c/orvello\" /s", RunMode::Saver, 0},
        {"\"orvello.scr\"/p7", RunMode::Preview, 7},
        {"\"unterminated /s", RunMode::Configure, 0},
        // An unquoted module name ends at its first space; a dash after it starts the switch.
        {"/usr/bin/orvello /s", RunMode::Saver, 0},
        {"C:\\Screen Savers\\orvello-preview.scr /s", RunMode::Preview, 0},
    };
    for (const CommandLineCase& c : cases) {
        SaverApp app;
        app.parentWindow = -1;  // every parse starts from no parent window
        EXPECT_EQ(app.ParseCommandLine(c.line), c.mode) << c.line;
        EXPECT_EQ(app.parentWindow, c.parent) << c.line;
    }
    SaverApp app;
    EXPECT_EQ(app.ParseCommandLine(nullptr), RunMode::Configure);
}

TEST(JoinCommandLine, RebuildsTheLineFromArguments) {
    struct Case {
        std::vector<const char*> argv;
        const char* line;
        RunMode mode;
    };
    const Case cases[] = {
        {{}, "", RunMode::Configure},
        {{"orvello"}, "orvello", RunMode::Configure},
        {{"orvello", "/s"}, "orvello /s", RunMode::Saver},
        {{"orvello", "-p", "42"}, "orvello -p 42", RunMode::Preview},
        {{"", "/t"}, " /t", RunMode::Test},
        // A module name with spaces and dashes is quoted, so none of it reads as a switch; a
        // quote inside it is dropped, as a quoted name cannot hold one.
        {{"/opt/my saver -p/orvello", "/s"}, "\"/opt/my saver -p/orvello\" /s", RunMode::Saver},
        {{"/opt/a\" -p 3/orvello", "/s"}, "\"/opt/a -p 3/orvello\" /s", RunMode::Saver},
    };
    for (const Case& c : cases) {
        const std::string line =
            JoinCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(line, c.line);
        SaverApp app;
        EXPECT_EQ(app.ParseCommandLine(line.c_str()), c.mode) << line;
    }
}

struct MonitorExpectation {
    int display;
    MonitorRect rect;
};

void ExpectTable(const char* what, const std::vector<DisplayReport>& displays,
                 const std::vector<MonitorExpectation>& expected) {
    const MonitorTable table = EnumerateMonitors(displays);
    ASSERT_EQ(table.count, expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const MonitorInfo& r = table.records[i];
        EXPECT_EQ(r.display, expected[i].display) << what << ", record " << i;
        EXPECT_EQ(r.rect, expected[i].rect) << what << ", record " << i;
    }
}

TEST(EnumerateMonitors, TableOfDisplayLists) {
    const DisplayReport primary{0, 0, 1920, 1080, true};
    const DisplayReport right{1920, 0, 1280, 1024};
    const DisplayReport mirror{0, 0, 1920, 1080, false, true, true};
    const DisplayReport detached{0, 0, 0, 0, false, false};

    ExpectTable("no displays", {}, {});
    ExpectTable("one primary", {primary}, {{0, {0, 0, 1920, 1080}}});
    ExpectTable("primary and a second display", {primary, right},
                {{0, {0, 0, 1920, 1080}}, {1, {1920, 0, 3200, 1024}}});
    // The primary need not be the desktop's top-left display, nor the first reported:
    // rectangles are measured from its corner.
    ExpectTable("primary on the right", {{0, 0, 1280, 1024}, {1280, 200, 1920, 1080, true}},
                {{0, {-1280, -200, 0, 824}}, {1, {0, 0, 1920, 1080}}});
    ExpectTable("mirroring driver skipped", {primary, mirror, right},
                {{0, {0, 0, 1920, 1080}}, {2, {1920, 0, 3200, 1024}}});
    ExpectTable("detached display recorded without monitor", {detached, primary},
                {{-1, {}}, {1, {0, 0, 1920, 1080}}});
    ExpectTable("empty mode has no monitor", {primary, {1920, 0, 0, 768}},
                {{0, {0, 0, 1920, 1080}}, {-1, {1920, 0, 1920, 768}}});
    ExpectTable("coordinates saturate", {{INT32_MIN, 0, 100, 100, true}, {INT32_MAX, 0, 100, 100}},
                {{0, {0, 0, 100, 100}}, {1, {INT32_MAX, 0, INT32_MAX, 100}}});

    // Nine records at most; mirroring drivers do not use up a place.
    std::vector<DisplayReport> many{primary, mirror};
    std::vector<MonitorExpectation> first_nine{{0, {0, 0, 1920, 1080}}};
    for (int i = 1; i <= 10; ++i) {
        many.push_back({i * 100, 0, 100, 50});
        if (i <= 8) first_nine.push_back({i + 1, {i * 100, 0, i * 100 + 100, 50}});
    }
    ExpectTable("ten displays and a mirror", many, first_nine);
}

}  // namespace
}  // namespace orv
