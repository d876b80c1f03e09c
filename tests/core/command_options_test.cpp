/*
 * Tests the command-line option table: Parse builds a table of one flag, one bounded unsigned
 * number, one seconds value and one text option bound to fields of Parsed, runs ParseOptions over
 * the words, and keeps its result and problem text. The tests check parsed values, the exact
 * refusal message for each kind of bad input, and the aligned help text from OptionHelp.
 */
#include "core/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::cli {
namespace {

// Each field starts at a value different from what ParsesTheTable passes, so a value left
// untouched would fail the checks.
struct Parsed {
    bool ok = false;
    std::string problem;
    bool fps = false;
    uint32_t seed = 1;
    double dt = 0.5;
    std::string data = "default";
};

Parsed Parse(std::vector<std::string> words) {
    Parsed p;
    const OptionTable table = {
        Flag("--fps", "frame rate", p.fps),
        Unsigned32("--seed", "S", "seed", 0, 1000, p.seed),
        Seconds("--dt", "D", "step", 10.0, p.dt),
        Text("--data", "DIR", "folder", p.data),
    };
    std::vector<char*> args;
    // ParseOptions takes argv-style char pointers into the local copy of words; no program name is
    // put first, so the first word is already read as an option.
    for (std::string& w : words) args.push_back(w.data());
    p.ok = ParseOptions(table, static_cast<int>(args.size()), args.data(), &p.problem);
    return p;
}

TEST(CommandOptions, ParsesTheTable) {
    const Parsed p = Parse({"--seed", "42", "--fps", "--dt", "0.25", "--data", "x y"});
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_TRUE(p.fps);
    EXPECT_EQ(p.seed, 42u);
    EXPECT_EQ(p.dt, 0.25);
    EXPECT_EQ(p.data, "x y");
}

TEST(CommandOptions, RefusesWithTheReason) {
    const struct {
        std::vector<std::string> words;
        const char* problem;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--seed"}, "bad or missing value for --seed"},
        {{"--seed", "1001"}, "bad or missing value for --seed"},
        {{"--seed", "-1"}, "bad or missing value for --seed"},
        {{"--seed", "12x"}, "bad or missing value for --seed"},
        {{"--dt", "nan"}, "bad or missing value for --dt"},
        {{"--dt", "-0.5"}, "bad or missing value for --dt"},
        {{"--fps", "--data"}, "bad or missing value for --data"},
        {{"seed"}, "unknown option 'seed'"},
    };
    // Each case must fail and name its reason word for word: an unknown word, a missing value,
    // numbers out of range, signed, with trailing characters or NaN, and an option left without
    // its value at the end.
    for (const auto& c : cases) {
        const Parsed p = Parse(c.words);
        EXPECT_FALSE(p.ok) << c.words[0];
        EXPECT_EQ(p.problem, c.problem) << c.words[0];
    }
}

TEST(CommandOptions, HelpHasOneAlignedLinePerOption) {
    bool flag = false;
    uint32_t n = 0;
    const std::string help = OptionHelp({Flag("--fps", "frame rate", flag),
                                         Unsigned32("--frames", "N", "count", 0, 9, n)});
    // Names are padded to the widest one plus two spaces: "--frames N" has 10 characters, so
    // "--fps" gets 7 spaces before its description.
    EXPECT_EQ(help,
              "  --fps       frame rate\n"
              "  --frames N  count\n");
}

}  // namespace
}  // namespace orv::cli
