/*
 * Checks the .reg settings file: where it lives under XDG_CONFIG_HOME or HOME, how registry editor
 * exports are decoded, and which values of the one key are kept. ReadRegSettings turns bytes into
 * SettingsValues, or reports the file damaged with its origin, line and reason.
 * RegFileSettingsStore reads a file from disk and writes it back as REGEDIT4, leaving the other
 * keys alone.
 */
#include "platform/regfile/reg_file_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/user_settings.h"
#include "platform/regfile/reg_file.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

// The key every read and store here is given; sections of other keys are skipped.
constexpr const char kKey[] = "HKEY_CURRENT_USER\\Software\\Maker\\Program";

// UTF-16LE with its byte order mark, as a registry editor exports.
std::string Utf16(const std::u16string& text) {
    // The little-endian byte order mark, which the reader needs in order to take the rest as
    // UTF-16.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first. Characters beyond the basic plane already arrive as two surrogate units
        // from the u"" literal, so each unit yields exactly two bytes.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Binary mode, so the written file is compared byte for byte, line endings included.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Only an absolute XDG_CONFIG_HOME is used, even without HOME; otherwise HOME must be absolute and
// gains .config. With neither usable, the path is empty.
TEST(UserSettingsFile, FollowsXdgConfigHome) {
    struct Case {
        const char* config;  // null: unset
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/orvello/settings.reg"},
        {nullptr, "/home/u", "/home/u/.config/orvello/settings.reg"},
        {"", "/home/u", "/home/u/.config/orvello/settings.reg"},
        {"relative/cfg", "/home/u", "/home/u/.config/orvello/settings.reg"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
        {"/cfg", nullptr, "/cfg/orvello/settings.reg"},
    };
    // The values are copied into strings because a later setenv may overwrite the memory getenv
    // returned.
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    const std::string saved_config = old_config ? old_config : "";
    const std::string saved_home = old_home ? old_home : "";
    auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME", c.config);
        set("HOME", c.home);
        EXPECT_EQ(UserSettingsFilePath(), c.path)
            << (c.config ? c.config : "(unset)") << " " << (c.home ? c.home : "(unset)");
        // The store opened for the key reports the same path as its location.
        EXPECT_EQ(OpenUserSettingsStore(kKey)->Location(), c.path);
    }
    set("XDG_CONFIG_HOME", old_config ? saved_config.c_str() : nullptr);
    set("HOME", old_home ? saved_home.c_str() : nullptr);
}

TEST(RegSettingsEncodings, RegistryEditorExportsAreRead) {
    struct Case {
        const char* what;
        std::string bytes;
        int damagedLine;     // -1: reads
        const char* reason;  // when damaged
        const char* path;    // when read: the "Path" value
    };
    const std::string v5 = "Windows Registry Editor Version 5.00";
    const std::string key = std::string("[") + kKey + "]";
    const std::string body =
        "\r\n" + key + "\r\n\"Speed\"=dword:0000000f\r\n\"Path\"=\"C:\\\\Data\"\r\n";
    // The same key as kKey, spelled in UTF-16 for the UTF-16 cases.
    const std::u16string key16 = u"[HKEY_CURRENT_USER\\Software\\Maker\\Program]\r\n";
    const Case cases[] = {
        {"REGEDIT4", "REGEDIT4\n\n" + key + "\n\"Speed\"=dword:f\n\"Path\"=\"C:\\\\Data\"\n", -1,
         nullptr, "C:\\Data"},
        {"version 5, UTF-8", v5 + "\r\n" + body, -1, nullptr, "C:\\Data"},
        {"version 5, UTF-8 with a byte order mark", "\xEF\xBB\xBF" + v5 + "\r\n" + body, -1,
         nullptr, "C:\\Data"},
        {"version 5, UTF-16LE, CRLF",
         Utf16(u"Windows Registry Editor Version 5.00\r\n\r\n" + key16 +
               u"\"Speed\"=dword:0000000f\r\n\"Path\"=\"C:\\\\D\u00e4t\u00e5 \U0001F600\"\r\n"),
         -1, nullptr, "C:\\D\xC3\xA4t\xC3\xA5 \xF0\x9F\x98\x80"},
        {"REGEDIT4 in UTF-16LE", Utf16(u"REGEDIT4\n" + key16 + u"\"Path\"=\"x\"\n"), -1, nullptr,
         "x"},
        {"odd number of UTF-16 bytes", Utf16(u"REGEDIT4\r\n") + "[", 2, "half a UTF-16", nullptr},
        {"high surrogate alone",
         Utf16(u"REGEDIT4\r\n\r\n") + std::string("\x3D\xD8"
                                                  "A\0",
                                                  4),
         3, "surrogate", nullptr},
        {"low surrogate alone", Utf16(u"REGEDIT4\r\n") + std::string("\x00\xDE", 2), 2, "surrogate",
         nullptr},
        {"high surrogate at the end", Utf16(u"REGEDIT4\r\n") + "\x3D\xD8", 2, "surrogate", nullptr},
        {"UTF-16 NUL character", Utf16(u"REGEDIT4\r\n") + std::string(2, '\0'), 2, "binary",
         nullptr},
        {"UTF-16 without byte order mark", std::string("R\0E\0", 4), 1, "binary", nullptr},
        {"big-endian UTF-16", std::string("\xFE\xFF\0R\0E", 6), 1, "binary", nullptr},
        {"version 4 header", "Windows Registry Editor Version 4.00\n" + key + "\n", 1,
         "does not start with", nullptr},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        const SettingsRead read = ReadRegSettings(c.bytes, "settings.reg", kKey, &values);
        if (c.damagedLine < 0) {
            ASSERT_EQ(read.state, SettingsState::kLoaded) << c.what << ": " << read.reason;
            const SettingValue* path = values.Find("Path");
            ASSERT_NE(path, nullptr) << c.what;
            EXPECT_EQ(path->type, SettingType::kString) << c.what;
            EXPECT_EQ(path->text, c.path) << c.what;
            continue;
        }
        EXPECT_EQ(read.state, SettingsState::kDamaged) << c.what;
        // A damaged file yields no values at all, not the ones read before the damage.
        EXPECT_TRUE(values.values.empty()) << c.what;
        EXPECT_EQ(read.origin, "settings.reg") << c.what;
        EXPECT_EQ(read.line, c.damagedLine) << c.what;
        EXPECT_NE(read.reason.find(c.reason), std::string::npos) << c.what << ": " << read.reason;
    }
}

TEST(RegSettingsRead, ValuesOfTheKeyWithTypeAndLine) {
    SettingsValues values;
    const SettingsRead read = ReadRegSettings(
        "REGEDIT4\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n"           // 2
        "\"Other\"=dword:00000001\n"                       // 3
        "[hkey_current_user\\software\\maker\\PROGRAM]\n"  // 4
        "\"Count\"=dword:00000001\n"                       // 5
        "\"Gone\"=dword:00000002\n"                        // 6
        "\"Binary\"=hex:01,02\n"                           // 7
        "\"Huge\"=dword:100000000\n"                       // 8
        "\"Gone\"=-\n"                                     // 9
        "\"Name\"=\"text\"\n"                              // 10
        "[HKEY_CURRENT_USER\\Software\\Maker\\Program]\n"  // 11
        "\"COUNT\"=dword:0000002a\n",                      // 12: the last of a name wins
        "f.reg", kKey, &values);
    ASSERT_EQ(read.state, SettingsState::kLoaded);
    struct Expected {
        const char* name;
        SettingType type;
        int line;
    };
    const Expected expected[] = {
        {"count", SettingType::kNumber, 12},
        {"Binary", SettingType::kOther, 7},
        {"Huge", SettingType::kOther, 8},
        {"Name", SettingType::kString, 10},
    };
    EXPECT_EQ(values.values.size(), 4u);
    for (const Expected& e : expected) {
        const SettingValue* v = values.Find(e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->type, e.type) << e.name;
        EXPECT_EQ(v->line, e.line) << e.name;
        EXPECT_EQ(v->origin, "f.reg") << e.name;
    }
    EXPECT_EQ(values.Find("Count")->number, 42u);
    EXPECT_EQ(values.Find("Name")->text, "text");
    EXPECT_EQ(values.Find("Gone"), nullptr);
    EXPECT_EQ(values.Find("Other"), nullptr);
}

// Each test gets an empty folder of its own under TempDir, named after the test, so earlier runs
// leave nothing behind.
class RegFileStore : public testing::Test {
  protected:
    void SetUp() override {
        const auto* t = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(testing::TempDir()) / (std::string("regfile_") + t->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "settings.reg").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

// Writing replaces the key's values with those given. Values the store does not understand, here
// the hex(2) one, are kept after them, and the other key's section stays where it was. The file
// comes out as REGEDIT4 in UTF-8 with line feeds, numbers as eight hex digits and quotes escaped.
TEST_F(RegFileStore, AVersion5ExportBecomesREGEDIT4KeepingTheRest) {
    const std::string exported = Utf16(
        u"Windows Registry Editor Version 5.00\r\n"
        u"\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        u"\"Word\"=\"\u00fcber\"\r\n"
        u"\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Maker\\Program]\r\n"
        u"\"Count\"=dword:00000001\r\n"
        u"\"Kept\"=hex(2):25,00,00,00\r\n"
        u"\r\n");
    // The exported bytes are written raw, byte order mark included.
    std::ofstream(path_, std::ios::binary) << exported;
    RegFileSettingsStore store(path_, kKey);
    SettingsValues read;
    ASSERT_EQ(store.Read(&read).state, SettingsState::kLoaded);
    EXPECT_EQ(read.Find("Count")->number, 1u);

    SettingsValues values;
    values.values = {SettingValue::Number("Count", 7), SettingValue::String("Text", "a\"b")};
    std::string error;
    std::vector<SettingsNotice> notices;
    ASSERT_TRUE(store.Write(values, &error, &notices)) << error;
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(ReadAll(path_),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Other]\n"
              "\"Word\"=\"\xC3\xBC"
              "ber\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Maker\\Program]\n"
              "\"Count\"=dword:00000007\n"
              "\"Text\"=\"a\\\"b\"\n"
              "\"Kept\"=hex(2):25,00,00,00\n"
              "\n");
    // A .damaged copy would only be made of a file that could not be read.
    EXPECT_FALSE(fs::exists(path_ + ".damaged"));  // it was not damaged
}

}  // namespace
}  // namespace orv::platform
