/*
 * Checks how settings are loaded from and saved to a settings store, through fake stores that hand
 * values over directly and through the registry-export text format, held in memory or on disk.
 * LoadSettings fills the whole record: values it cannot use take the defaults built from the
 * SettingsDefaults it is given, and each problem is reported to the shared Diagnostics list, which
 * tests clear before the call they examine. SaveSettings hands the known numbers over in a fixed
 * order, and the file store merges them into any existing file, keeping lines it does not know.
 * File tests each get a fresh folder under the test temp dir, removed afterwards.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "platform/regfile/reg_file_store.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// The settings file of the Linux program, at `path`.
SettingsLoad LoadSettings(const std::string& path, const SettingsDefaults& defaults,
                          Settings* settings) {
    // Builds a file store for kSettingsKey at path; the qualified call reaches the store-based
    // loader rather than this wrapper of the same name.
    platform::RegFileSettingsStore store(path, kSettingsKey);
    return orv::LoadSettings(store, defaults, settings);
}

// A new store is built for each call, so nothing carries over between saves but the file itself.
bool SaveSettings(const std::string& path, const Settings& settings, std::string* error) {
    platform::RegFileSettingsStore store(path, kSettingsKey);
    return orv::SaveSettings(store, settings, error);
}

// A settings file held in memory, named "settings.reg" in warnings.
class RegText : public platform::SettingsStore {
public:
    explicit RegText(std::string bytes) : bytes_(std::move(bytes)) {}
    // Uses the same parse and write functions as the file store, so the text tests exercise that
    // format without touching the disk.
    platform::SettingsRead Read(platform::SettingsValues* values) override {
        return platform::ReadRegSettings(bytes_, "settings.reg", kSettingsKey, values);
    }
    bool Write(const platform::SettingsValues& values, std::string*,
               std::vector<platform::SettingsNotice>*) override {
        // Merges the values into the current bytes rather than replacing them, so lines the writer
        // keeps survive; it never fails and never reports a notice.
        bytes_ = platform::WriteRegSettings(bytes_, kSettingsKey, values);
        return true;
    }
    std::string Location() const override { return "settings.reg"; }

private:
    std::string bytes_;
};

// The desktop and data folder of these tests, unlike the record's built-in defaults.
SettingsDefaults Desktop() { return {2560, 1440, 24, "/usr/share/orvello"}; }

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Checks field by field so a failure names the field; what tells the cases apart in the output.
void ExpectSameSettings(const Settings& a, const Settings& b, const std::string& what) {
    EXPECT_EQ(a.showClock, b.showClock) << what;
    EXPECT_EQ(a.timeFormat12, b.timeFormat12) << what;
    EXPECT_EQ(a.enableMusic, b.enableMusic) << what;
    EXPECT_EQ(a.useDesktop, b.useDesktop) << what;
    EXPECT_EQ(a.defGamma, b.defGamma) << what;
    EXPECT_EQ(a.width, b.width) << what;
    EXPECT_EQ(a.height, b.height) << what;
    EXPECT_EQ(a.depth, b.depth) << what;
    EXPECT_EQ(a.volume, b.volume) << what;
    EXPECT_EQ(a.gamma, b.gamma) << what;
    EXPECT_EQ(a.speed, b.speed) << what;
    EXPECT_EQ(a.showFps, b.showFps) << what;
    EXPECT_EQ(a.vsync, b.vsync) << what;
    EXPECT_EQ(a.mouseExit, b.mouseExit) << what;
    EXPECT_STREQ(a.path, b.path) << what;
}

// Every value away from its default.
Settings Unusual() {
    Settings s;
    s.showClock = false;
    s.timeFormat12 = true;
    s.enableMusic = false;
    s.useDesktop = false;
    s.defGamma = false;
    s.width = 1920;
    s.height = 1080;
    s.depth = 16;
    s.volume = 75;
    s.gamma = 60;
    s.speed = 200;
    s.showFps = true;
    s.vsync = true;
    s.mouseExit = true;
    std::strcpy(s.path, "/usr/share/orvello");  // never written: the default comes back
    return s;
}

// The key header as SaveSettings writes it; headers spelled in other letter case are still read,
// and a save rewrites them in this spelling.
constexpr const char kKeyLine[] = "[HKEY_CURRENT_USER\\Software\\Brandmoor\\Orvello]\n";

// Unusual() as SaveSettings writes it, in its order.
constexpr const char kUnusualValues[] =
    "\"ShowClock\"=dword:00000000\n"
    "\"TimeFormat\"=dword:00000001\n"
    "\"EnableMusic\"=dword:00000000\n"
    "\"UseDesktop\"=dword:00000000\n"
    "\"ShowFlame\"=dword:00000000\n"
    "\"DefGamma\"=dword:00000000\n"
    "\"Width\"=dword:00000780\n"
    "\"Height\"=dword:00000438\n"
    "\"Depth\"=dword:00000010\n"
    "\"Volume\"=dword:0000004b\n"
    "\"Speed\"=dword:000000c8\n"
    "\"Gamma\"=dword:0000003c\n"
    "\"VSync\"=dword:00000001\n"
    "\"MouseExit\"=dword:00000001\n"
    "\"ShowFPS\"=dword:00000001\n";

// Fails the test unless the text loads as Loaded, so callers only have to check the values.
Settings ReadText(const std::string& text) {
    Settings s;
    RegText store(text);
    EXPECT_EQ(orv::LoadSettings(store, Desktop(), &s), SettingsLoad::Loaded) << text;
    return s;
}

std::string OurKey(const std::string& values) {
    return std::string("REGEDIT4\n\n") + kKeyLine + values;
}

class SettingsFile : public testing::Test {
protected:
    // The folder is named after the test and emptied first, so leftovers of an earlier run cannot
    // satisfy a check; the settings file sits one folder deeper, so saving has to make that
    // folder. Diagnostics is shared by all tests, hence the clear.
    void SetUp() override {
        const auto* t = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(testing::TempDir()) / (std::string("settings_") + t->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "orvello" / "settings.reg").string();
        ClearDiagnostics();
    }
    void TearDown() override {
        // Gives the owner back all rights first: a test that made a folder read-only would
        // otherwise leave remove_all unable to delete inside it.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    // Creates the settings folder before writing, since SetUp leaves it absent.
    void Write(const std::string& bytes) {
        fs::create_directories(fs::path(path_).parent_path());
        WriteAll(path_, bytes);
    }

    // Every file and folder under the test folder, relative and sorted, so a check catches a stray
    // temporary or backup file.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            names.push_back(fs::relative(e.path(), dir_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string path_;
};

// A store that is not a file, such as a registry: what it holds and what it was given.
class FakeStore : public platform::SettingsStore {
public:
    // Hands back stored and the preset read result whatever the state, so tests can see that a
    // state other than kLoaded makes the loader ignore the values.
    platform::SettingsRead Read(platform::SettingsValues* values) override {
        *values = stored;
        return read;
    }
    // Records what it was given and reports the preset notices; it never fails.
    bool Write(const platform::SettingsValues& values, std::string*,
               std::vector<platform::SettingsNotice>* out) override {
        written = values;
        *out = notices;
        return true;
    }
    std::string Location() const override { return kSettingsKey; }

    platform::SettingsRead read;
    platform::SettingsValues stored;
    std::vector<platform::SettingsNotice> notices;
    platform::SettingsValues written;
};

// Marks a value as coming from kSettingsKey, which warnings about it then carry as their entry.
platform::SettingValue Stored(platform::SettingValue value) {
    value.origin = kSettingsKey;
    return value;
}

TEST(SettingsStore, EachReadStateGivesItsResult) {
    using platform::SettingsState;
    struct Case {
        SettingsState state;
        SettingsLoad load;
        const char* warning;  // null: none
        int line;
    };
    const Case cases[] = {
        {SettingsState::kNone, SettingsLoad::Missing, nullptr, 0},
        {SettingsState::kDamaged, SettingsLoad::Damaged, "damaged (the reason)", 3},
        {SettingsState::kUnreadable, SettingsLoad::Damaged,
         "cannot read the settings file (the reason)", 0},
    };
    for (const Case& c : cases) {
        FakeStore store;
        // The read's origin becomes the warning's entry and its reason is folded into the message.
        store.read = {c.state, "the reason", "the origin", 3};
        store.stored.values = {Stored(platform::SettingValue::Number("Speed", 7))};  // not used
        ClearDiagnostics();
        // Starting from Unusual shows that a failed read resets every field to the defaults
        // instead of leaving the old values.
        Settings s = Unusual();
        EXPECT_EQ(LoadSettings(store, Desktop(), &s), c.load);
        ExpectSameSettings(s, DefaultSettings(Desktop()), c.warning ? c.warning : "none");
        ASSERT_EQ(Diagnostics().size(), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_EQ(Diagnostics()[0].entry, "the origin");
            EXPECT_EQ(Diagnostics()[0].line, c.line);
            EXPECT_NE(Diagnostics()[0].message.find(c.warning), std::string::npos)
                << Diagnostics()[0].message;
        }
    }
}

TEST(SettingsStore, MistypedValuesAreNamedWhereTheStoreFoundThem) {
    using platform::SettingValue;
    FakeStore store;
    store.read.state = platform::SettingsState::kLoaded;
    SettingValue binary = Stored(SettingValue::Number("Volume", 0));
    binary.type = platform::SettingType::kOther;
    // Names match in any letter case: "speed" is a string, so it warns and speed stays 50, while
    // "WIDTH" is a number and gives width 640. The kOther Volume and the numeric Path also warn,
    // three warnings in all, and path keeps the default.
    store.stored.values = {
        Stored(SettingValue::String("speed", "fast")), binary,
        Stored(SettingValue::Number("Path", 1)), Stored(SettingValue::Number("WIDTH", 640)),
        Stored(SettingValue::String("Path", "/opt/data")),  // a second of a name is not looked at
    };
    ClearDiagnostics();
    Settings s;
    EXPECT_EQ(LoadSettings(store, Desktop(), &s), SettingsLoad::Loaded);
    EXPECT_EQ(s.width, 640u);
    EXPECT_EQ(s.speed, 50u);
    EXPECT_EQ(s.volume, 100u);
    EXPECT_STREQ(s.path, "/usr/share/orvello");
    ASSERT_EQ(Diagnostics().size(), 3u);
    for (const Diagnostic& d : Diagnostics()) {
        EXPECT_EQ(d.entry, kSettingsKey);
        EXPECT_EQ(d.line, 0);
    }
}

TEST(SettingsStore, SaveGivesNumbersInOrderAndPassesNoticesOn) {
    FakeStore store;
    store.notices = {{"/a/settings.reg", 0, "cannot keep a copy"}};
    ClearDiagnostics();
    std::string error;
    ASSERT_TRUE(SaveSettings(store, Unusual(), &error));
    std::string lines;
    // Rebuilds registry text from the numbers so order and values compare with kUnusualValues;
    // width 1920, for example, prints as dword:00000780.
    for (const platform::SettingValue& v : store.written.values) {
        EXPECT_EQ(v.type, platform::SettingType::kNumber) << v.name;
        lines += "\"" + v.name + "\"=";
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x\n", v.number);
        lines += hex;
    }
    EXPECT_EQ(lines, kUnusualValues);  // ShowFlame 0, no Path
    // A notice returned by the store's Write becomes a diagnostic whose entry is the notice's
    // file.
    ASSERT_EQ(Diagnostics().size(), 1u);
    EXPECT_EQ(Diagnostics()[0].entry, "/a/settings.reg");
    EXPECT_EQ(Diagnostics()[0].message, "cannot keep a copy");
}

TEST_F(SettingsFile, MissingFileGivesTheDefaults) {
    Settings s = Unusual();
    // Unusual as the starting point shows that a missing file overwrites every field, not only
    // some.
    EXPECT_EQ(LoadSettings(path_, Desktop(), &s), SettingsLoad::Missing);
    // The installation's defaults (as README.md lists them), with the caller's desktop and data
    // folder; written out here so that a slip in the settings table shows.
    Settings expected = Unusual();
    expected.showClock = true;
    expected.timeFormat12 = false;
    expected.enableMusic = true;
    expected.useDesktop = true;
    expected.defGamma = true;
    expected.width = 2560;
    expected.height = 1440;
    expected.depth = 24;
    expected.volume = 100;
    expected.gamma = 50;
    expected.speed = 50;
    expected.showFps = false;
    expected.vsync = false;
    expected.mouseExit = false;
    std::strcpy(expected.path, "/usr/share/orvello");
    ExpectSameSettings(s, expected, "missing file");
    // The record starts at the same values, with the fallback desktop and no data folder.
    Settings fresh;
    std::strcpy(expected.path, "");
    expected.width = 1024;
    expected.height = 768;
    expected.depth = 32;
    ExpectSameSettings(fresh, expected, "a new record");
    EXPECT_TRUE(Diagnostics().empty());
    // Besides the defaults, a missing file is no warning, unlike a damaged one.
    EXPECT_FALSE(fs::exists(path_));  // loading never creates the file
}

TEST(SettingsText, ValuesAreUsedAsStored) {
    const Settings s = ReadText(OurKey(
        "\"Speed\"=dword:000000c8\n"  // 4.5 times real time
        "\"Volume\"=dword:0000012c\n"
        "\"Width\"=dword:00000005\n"
        "\"ShowFPS\"=dword:00000005\n"  // any non-zero number is on
        "\"MouseExit\"=dword:ffffffff\n"
        "\"TimeFormat\"=dword:00000001\n"
        "\"Path\"=\"/opt/orvello/data\"\n"));
    // Numbers are taken as stored with no range check: 0xc8 gives speed 200, 0x12c volume 300, and
    // a width of 5 is kept.
    EXPECT_EQ(s.speed, 200u);
    EXPECT_EQ(s.volume, 300u);
    EXPECT_EQ(s.width, 5u);
    EXPECT_EQ(s.height, 1440u);  // missing: the desktop's
    EXPECT_TRUE(s.showFps);
    EXPECT_TRUE(s.mouseExit);
    EXPECT_TRUE(s.timeFormat12);
    EXPECT_STREQ(s.path, "/opt/orvello/data");
}

TEST(SettingsText, DefGammaForcesGamma50) {
    struct Case {
        const char* values;
        bool defGamma;
        uint32_t gamma;
    };
    // A non-zero or missing DefGamma makes gamma 50 whatever Gamma says; only DefGamma 0 lets
    // Gamma through, so 0x50 reads as 80 and 0x96 as 150, and a missing Gamma still gives 50.
    const Case cases[] = {
        {"\"DefGamma\"=dword:00000001\n\"Gamma\"=dword:00000050\n", true, 50},
        {"\"DefGamma\"=dword:00000007\n\"Gamma\"=dword:00000000\n", true, 50},
        {"\"Gamma\"=dword:00000050\n", true, 50},  // DefGamma missing: on
        {"\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:00000050\n", false, 80},
        {"\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:00000096\n", false, 150},
        {"\"DefGamma\"=dword:00000000\n", false, 50},  // Gamma missing
    };
    for (const Case& c : cases) {
        const Settings s = ReadText(OurKey(c.values));
        EXPECT_EQ(s.defGamma, c.defGamma) << c.values;
        EXPECT_EQ(s.gamma, c.gamma) << c.values;
    }
}

TEST(SettingsText, ReadsFilesOfOtherEditorsAndOtherKeys) {
    ClearDiagnostics();
    // A byte-order mark, CRLF endings, key and value names in any case, spaces around '=', an
    // upper-case DWORD and a one-digit hex number are all accepted. Speed is set twice, so the
    // later 0xf gives 15; Volume under another key is not ours, so volume stays 100; the deletion
    // line restores ShowClock's default.
    const Settings s = ReadText(
        "\xEF\xBB\xBFREGEDIT4\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"Volume\"=dword:00000063\r\n"  // another program's value of the same name
        "[hkey_current_user\\SOFTWARE\\brandmoor\\orvello]\r\n"
        "\"speed\"=dword:0000000A\r\n"
        "\"SPEED\" = DWORD:f\r\n"  // the last of a name wins
        "\"ShowClock\"=dword:00000000\r\n"
        "\"ShowClock\"=-\r\n"  // deleted again: the default
        "\"ShowFlame\"=dword:00000001\r\n"
        "@=\"default value\"\r\n"
        "; a comment\r\n");
    EXPECT_EQ(s.speed, 15u);
    EXPECT_EQ(s.volume, 100u);
    EXPECT_TRUE(s.showClock);
    // ShowFlame, the default value and the comment are skipped without a warning.
    EXPECT_TRUE(Diagnostics().empty());
}

TEST(SettingsText, MistypedValuesTakeTheDefaultWithAWarning) {
    ClearDiagnostics();
    const Settings s = ReadText(OurKey(
        "\"Speed\"=\"fast\"\n"              // line 4
        "\"Width\"=dword:123456789\n"       // 5: more than 32 bits
        "\"Volume\"=hex:01\n"               // 6
        "\"Height\"=dword:zz\n"             // 7
        "\"Path\"=dword:00000001\n"         // 8
        "\"Gamma\"=dword:00000010\n"        // fine
        "\"DefGamma\"=dword:00000000\n"));  // fine
    EXPECT_EQ(s.speed, 50u);
    EXPECT_EQ(s.width, 2560u);
    EXPECT_EQ(s.volume, 100u);
    EXPECT_EQ(s.height, 1440u);
    EXPECT_STREQ(s.path, "/usr/share/orvello");
    EXPECT_EQ(s.gamma, 16u);
    const int lines[] = {5, 7, 6, 4, 8};  // in the order the values are read
    const char* names[] = {"\"Width\"", "\"Height\"", "\"Volume\"", "\"Speed\"", "\"Path\""};
    ASSERT_EQ(Diagnostics().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Diagnostics()[i].entry, "settings.reg");
        EXPECT_EQ(Diagnostics()[i].line, lines[i]);
        EXPECT_NE(Diagnostics()[i].message.find(names[i]), std::string::npos)
            << Diagnostics()[i].message;
    }
}

TEST(SettingsText, PathIsAnEscapedStringOfAtMost254Bytes) {
    struct Case {
        std::string data;
        std::string path;  // "" + warning when the default is expected
        bool warns;
    };
    const Case cases[] = {
        {R"("/srv/orvello")", "/srv/orvello", false},
        {R"("C:\\Saver\\Data")", "C:\\Saver\\Data", false},
        {R"("quote \" inside")", "quote \" inside", false},
        {R"("")", "", false},  // empty: the working directory stays as it is
        {"\"" + std::string(254, 'a') + "\"", std::string(254, 'a'), false},
        {"\"" + std::string(255, 'a') + "\"", "/usr/share/orvello", true},
        {R"("C:\data")", "/usr/share/orvello", true},  // not an escape the format has
        {R"("unterminated)", "/usr/share/orvello", true},
        {R"("text" after)", "/usr/share/orvello", true},
    };
    for (const Case& c : cases) {
        ClearDiagnostics();
        const Settings s = ReadText(OurKey("\"Path\"=" + c.data + "\n"));
        EXPECT_EQ(s.path, c.path) << c.data;
        EXPECT_EQ(Diagnostics().size(), c.warns ? 1u : 0u) << c.data;
    }
}

TEST_F(SettingsFile, SaveWritesTheValuesInOrder) {
    std::string error;
    // Saving into a folder that does not yet exist creates it.
    ASSERT_TRUE(SaveSettings(path_, Unusual(), &error)) << error;
    // The saved file is our header and key, the values in save order, then a trailing blank line.
    EXPECT_EQ(ReadAll(path_), OurKey(kUnusualValues) + "\n");
    // The folder was made; no temporary file is left beside the settings.
    EXPECT_EQ(Files(), (std::vector<std::string>{"orvello", "orvello/settings.reg"}));

    Settings loaded;
    // The load gives back every field, path included because LoadSettings takes it from Desktop();
    // saving that record again gives the same bytes.
    EXPECT_EQ(LoadSettings(path_, Desktop(), &loaded), SettingsLoad::Loaded);
    ExpectSameSettings(loaded, Unusual(), "round trip");
    ASSERT_TRUE(SaveSettings(path_, loaded, &error)) << error;
    EXPECT_EQ(ReadAll(path_), OurKey(kUnusualValues) + "\n");
    EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SettingsFile, SaveKeepsWhatItDoesNotKnow) {
    Write(
        "REGEDIT4\r\n"
        "; written by hand\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"Speed\"=dword:00000001\r\n"
        "\r\n"
        "[hkey_current_user\\software\\brandmoor\\orvello]\r\n"
        "\"Path\"=\"/usr/share/orvello\"\r\n"
        "\"ShowFlame\"=dword:00000001\r\n"
        "\"Extra\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "; a note\r\n"
        "\"showclock\"=dword:00000005\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Brandmoor\\Orvello]\r\n"
        "\"Later\"=\"kept too\"\r\n"
        "\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n");
    std::string error;
    ASSERT_TRUE(SaveSettings(path_, Unusual(), &error)) << error;
    // CRLF endings become LF. Our key's two sections become one under kKeyLine: the known values
    // come first in save order, replacing ShowFlame and the lower-case showclock, and the other
    // lines of both sections follow in their old order, continuation lines and comments included.
    // Other keys and the deletion key stay where they were.
    EXPECT_EQ(ReadAll(path_), std::string("REGEDIT4\n"
                                          "; written by hand\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                          "\"Speed\"=dword:00000001\n"
                                          "\n") +
                                  kKeyLine + kUnusualValues +
                                  "\"Path\"=\"/usr/share/orvello\"\n"
                                  "\"Extra\"=hex:01,02,\\\n"
                                  "  03,04\n"
                                  "; a note\n"
                                  "\"Later\"=\"kept too\"\n"
                                  "\n"
                                  "[-HKEY_CURRENT_USER\\Software\\Gone]\n"
                                  "\n");
}

TEST_F(SettingsFile, PathIsKeptButNeverWritten) {
    Settings s = Unusual();
    std::strcpy(s.path, "/somewhere/else");
    std::string error;
    ASSERT_TRUE(SaveSettings(path_, s, &error)) << error;
    // Path is not written, even when the record holds a different one.
    EXPECT_EQ(ReadAll(path_).find("Path"), std::string::npos);

    Write(OurKey("\"Path\"=\"/installed/data\"\n"));
    // A Path already in the file survives the save and is what the next load reads.
    ASSERT_TRUE(SaveSettings(path_, s, &error)) << error;
    Settings loaded;
    LoadSettings(path_, Desktop(), &loaded);
    EXPECT_STREQ(loaded.path, "/installed/data");
}

TEST_F(SettingsFile, DamagedFileWarnsAndIsLeftUntilSaved) {
    struct Case {
        const char* what;
        std::string bytes;
        int line;
        const char* reason;
    };
    const std::string utf16("\xFF\xFER\0E\0G\0", 8);
    const std::string utf16_open("\xFF\xFE\x3D\xD8", 4);
    const Case cases[] = {
        {"empty", "", 0, "REGEDIT4"},
        {"no header", std::string(kKeyLine) + "\"Speed\"=dword:00000001\n", 1, "REGEDIT4"},
        {"UTF-16 without a header", utf16, 1, "REGEDIT4"},
        {"UTF-16 surrogate without its partner", utf16_open, 1, "surrogate"},
        {"binary", "REGEDIT4\n\n[K]\n\"A\"=\"\x01\x02\"\n", 4, "binary"},
        {"lone CR", "REGEDIT4\r[K]\r", 1, "binary"},
        {"stray text", OurKey("ShowClock=1\n"), 4, "not a key, a value or a comment"},
        {"value before a key", "REGEDIT4\n\"Speed\"=dword:00000001\n", 2, "before the first key"},
        {"unclosed key", "REGEDIT4\n[HKEY_CURRENT_USER\n", 2, "unclosed key"},
        {"unclosed name", OurKey("\"Speed=dword:00000001\n"), 4, "closing quote"},
        {"no equals sign", OurKey("\"Speed\" dword:00000001\n"), 4, "'='"},
        {"continued past the end", OurKey("\"X\"=hex:01,\\\n"), 4, "past its last line"},
        {"huge", "REGEDIT4\n" + std::string(70000, ';') + "\n", 0, "64 KiB"},
    };
    for (const Case& c : cases) {
        Write(c.bytes);
        ClearDiagnostics();
        Settings s = Unusual();
        // Loading a damaged file resets the record, warns once with the file as entry and leaves
        // the bytes untouched.
        EXPECT_EQ(LoadSettings(path_, Desktop(), &s), SettingsLoad::Damaged) << c.what;
        ExpectSameSettings(s, DefaultSettings(Desktop()), c.what);
        ASSERT_EQ(Diagnostics().size(), 1u) << c.what;
        EXPECT_EQ(Diagnostics()[0].entry, path_) << c.what;
        EXPECT_EQ(Diagnostics()[0].line, c.line) << c.what;
        EXPECT_NE(Diagnostics()[0].message.find(c.reason), std::string::npos)
            << c.what << ": " << Diagnostics()[0].message;
        EXPECT_EQ(ReadAll(path_), c.bytes) << c.what;

        // Saving replaces it and keeps the damaged one beside.
        std::string error;
        ASSERT_TRUE(SaveSettings(path_, Unusual(), &error)) << c.what << ": " << error;
        EXPECT_EQ(ReadAll(path_), OurKey(kUnusualValues) + "\n") << c.what;
        // The old bytes are kept beside the new file under the .damaged suffix.
        EXPECT_EQ(ReadAll(path_ + ".damaged"), c.bytes) << c.what;
    }
}

TEST_F(SettingsFile, FailedSavesLeaveEverythingAsItWas) {
    std::string error;
    // A file where the settings folder should be.
    WriteAll(dir_ / "blocker", "not a folder");
    const std::string blocked = (dir_ / "blocker" / "orvello" / "settings.reg").string();
    // Making the folder fails because a path part is a file, and the save leaves that file alone.
    EXPECT_FALSE(SaveSettings(blocked, Unusual(), &error));
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(dir_ / "blocker"), "not a folder");

    // A folder nobody may write in, not even root.
    error.clear();
    EXPECT_FALSE(SaveSettings("/proc/self/orvello-settings.reg", Unusual(), &error));
    // The error names the step that failed, creating a file beside the target.
    EXPECT_NE(error.find("cannot create a file beside"), std::string::npos) << error;

    // No settings folder at all.
    EXPECT_FALSE(SaveSettings("", Unusual(), &error));
    EXPECT_NE(error.find("HOME"), std::string::npos) << error;

    // A file that would outgrow what loading accepts is not replaced.
    const std::string big =
        OurKey("; " + std::string(platform::kMaxRegSettingsBytes - 100, 'x') + "\n");
    Write(big);
    EXPECT_FALSE(SaveSettings(path_, Unusual(), &error));
    EXPECT_NE(error.find("64 KiB"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(path_), big);

    // Only the blocker and the big file remain: no failed save left a temporary file or a folder
    // behind.
    EXPECT_EQ(Files(), (std::vector<std::string>{"blocker", "orvello", "orvello/settings.reg"}))
        << "a temporary file was left";
}

TEST_F(SettingsFile, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    const std::string old = OurKey("\"Speed\"=dword:00000001\n");
    Write(old);
    const fs::path folder = fs::path(path_).parent_path();
    // Read and search only: the file stays readable, but nothing can be created beside it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Root ignores the mode, so a probe file that opens means this case cannot be tested.
    if (std::ofstream(folder / "probe").good()) {
        fs::permissions(folder, fs::perms::owner_all);
        GTEST_SKIP() << "root writes in a read-only folder; this case needs an ordinary user";
    }
    std::string error;
    EXPECT_FALSE(SaveSettings(path_, Unusual(), &error));
    // The error names the settings file; rights are restored before the old bytes are read back.
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(ReadAll(path_), old);
    EXPECT_EQ(Files(), (std::vector<std::string>{"orvello", "orvello/settings.reg"}));
}

TEST_F(SettingsFile, SaveThroughALinkKeepsTheLink) {
    const fs::path real = dir_ / "dotfiles" / "settings.reg";
    fs::create_directories(real.parent_path());
    WriteAll(real, OurKey("\"Speed\"=dword:00000001\n"));
    fs::create_directories(fs::path(path_).parent_path());
    fs::create_symlink(real, path_);
    std::string error;
    // The save writes into the link's target instead of replacing the link with a regular file.
    ASSERT_TRUE(SaveSettings(path_, Unusual(), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ReadAll(real), OurKey(kUnusualValues) + "\n");
}

}  // namespace
}  // namespace orv
