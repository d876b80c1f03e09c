#include "app/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "platform/files.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// One value of the key: a switch (0 or 1), a number, or ShowFlame, which has no field and is
// always written as 0.
struct Field {
    const char* name;
    bool Settings::*flag;
    uint32_t Settings::*number;
};

const Field kShowClock{"ShowClock", &Settings::showClock, nullptr};
const Field kTimeFormat{"TimeFormat", &Settings::timeFormat12, nullptr};
const Field kEnableMusic{"EnableMusic", &Settings::enableMusic, nullptr};
const Field kUseDesktop{"UseDesktop", &Settings::useDesktop, nullptr};
const Field kShowFlame{"ShowFlame", nullptr, nullptr};
const Field kDefGamma{"DefGamma", &Settings::defGamma, nullptr};
const Field kWidth{"Width", nullptr, &Settings::width};
const Field kHeight{"Height", nullptr, &Settings::height};
const Field kDepth{"Depth", nullptr, &Settings::depth};
const Field kVolume{"Volume", nullptr, &Settings::volume};
const Field kGamma{"Gamma", nullptr, &Settings::gamma};
const Field kSpeed{"Speed", nullptr, &Settings::speed};
const Field kShowFps{"ShowFPS", &Settings::showFps, nullptr};
const Field kVSync{"VSync", &Settings::vsync, nullptr};
const Field kMouseExit{"MouseExit", &Settings::mouseExit, nullptr};

// The orders values are read and written in. ShowFlame is written but never read.
const Field* const kLoadOrder[] = {&kShowClock, &kTimeFormat, &kEnableMusic, &kUseDesktop,
                                   &kDefGamma,  &kWidth,      &kHeight,      &kDepth,
                                   &kVolume,    &kGamma,      &kSpeed,       &kShowFps,
                                   &kVSync,     &kMouseExit};
const Field* const kSaveOrder[] = {&kShowClock, &kTimeFormat, &kEnableMusic, &kUseDesktop,
                                   &kShowFlame, &kDefGamma,   &kWidth,       &kHeight,
                                   &kDepth,     &kVolume,     &kSpeed,       &kGamma,
                                   &kVSync,     &kMouseExit,  &kShowFps};

constexpr const char kPathName[] = "Path";

bool IsOurKey(const RegSection& section) { return RegNamesEqual(section.key, kSettingsKey); }

bool IsSavedName(std::string_view name) {
    for (const Field* field : kSaveOrder) {
        if (RegNamesEqual(name, field->name)) return true;
    }
    return false;
}

// The last value of that name in our key wins, as when the file is imported value by value;
// "Name"=- deletes the value. Null when the value is missing.
const RegEntry* FindValue(const RegDocument& document, std::string_view name) {
    const RegEntry* found = nullptr;
    for (const RegSection& section : document.sections) {
        if (!IsOurKey(section)) continue;
        for (const RegEntry& entry : section.entries) {
            if (entry.isValue && RegNamesEqual(entry.name, name)) found = &entry;
        }
    }
    return found && found->data != "-" ? found : nullptr;
}

void LoadField(const RegDocument& document, const Field& field, const std::string& fileName,
               Settings* settings) {
    const RegEntry* value = FindValue(document, field.name);
    if (!value) return;
    uint32_t number = 0;
    if (!ParseRegDwordData(value->data, &number)) {
        Warn(fileName, value->line, "\"%s\" is not a dword value; using the default",
             field.name);
        return;
    }
    if (field.flag) settings->*field.flag = number != 0;
    if (field.number) settings->*field.number = number;
}

bool SetPath(std::string_view path, Settings* settings) {
    if (path.size() > kMaxSettingsPathLength) return false;
    std::memcpy(settings->path, path.data(), path.size());
    settings->path[path.size()] = '\0';
    return true;
}

void LoadPath(const RegDocument& document, const std::string& fileName, Settings* settings) {
    const RegEntry* value = FindValue(document, kPathName);
    if (!value) return;
    std::string path;
    if (!ParseRegStringData(value->data, &path)) {
        Warn(fileName, value->line, "\"Path\" is not a string value; using the default");
    } else if (!SetPath(path, settings)) {
        Warn(fileName, value->line, "\"Path\" is longer than %zu bytes; using the default",
             kMaxSettingsPathLength);
    }
}

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

// Reads at most kMaxSettingsFileBytes; a longer file is reported as such, not read whole.
ReadStatus ReadSettingsFile(const std::string& path, std::string* bytes, std::string* why) {
    if (path.empty()) return ReadStatus::Missing;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return ReadStatus::Missing;
    if (ec) {
        *why = ec.message();
        return ReadStatus::Failed;
    }
    if (status.type() != fs::file_type::regular) {
        *why = "not a regular file";
        return ReadStatus::Failed;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT) return ReadStatus::Missing;
        *why = std::strerror(errno);
        return ReadStatus::Failed;
    }
    bytes->resize(kMaxSettingsFileBytes + 1);
    const size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
    const bool failed = std::ferror(file) != 0;
    if (failed) *why = std::strerror(errno);
    std::fclose(file);
    if (failed) return ReadStatus::Failed;
    bytes->resize(got);
    return got > kMaxSettingsFileBytes ? ReadStatus::TooLarge : ReadStatus::Ok;
}

void WarnDamaged(const std::string& fileName, int line, const char* reason) {
    Warn(fileName, line,
         "settings file is damaged (%s); using the default settings until settings are saved",
         reason);
}

// Saving over a damaged file would lose whatever the user had in it, so a copy stays beside.
void KeepDamagedCopy(const std::string& path) {
    const std::string copy = path + ".damaged";
    std::error_code ec;
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Warn(path, 0, "cannot keep a copy of the damaged settings file as %s: %s", copy.c_str(),
             ec.message().c_str());
    }
}

}  // namespace

std::string DefaultSettingsPath() {
    // Relative paths in XDG variables are invalid and must be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        folder = std::string(home) + "/.config";
    }
    return folder + "/orvello/settings.reg";
}

Settings DefaultSettings(const SettingsDefaults& defaults) {
    Settings s;
    s.showClock = true;
    s.timeFormat12 = false;
    s.enableMusic = true;
    s.useDesktop = true;
    s.defGamma = true;
    s.width = defaults.width;
    s.height = defaults.height;
    s.depth = defaults.depth;
    s.volume = 100;
    s.gamma = 50;
    s.speed = 50;
    s.showFps = false;
    s.vsync = false;
    s.mouseExit = false;
    if (!SetPath(defaults.dataPath, &s)) {
        Warn(defaults.dataPath, 0, "the data folder's path is longer than %zu bytes",
             kMaxSettingsPathLength);
        s.path[0] = '\0';
    }
    return s;
}

SettingsLoad ReadSettingsText(std::string_view text, const std::string& fileName,
                              const SettingsDefaults& defaults, Settings* settings) {
    *settings = DefaultSettings(defaults);
    if (text.size() > kMaxSettingsFileBytes) {
        WarnDamaged(fileName, 0, "larger than 64 KiB");
        return SettingsLoad::Damaged;
    }
    RegDocument document;
    RegParseError error;
    if (!ParseRegDocument(text, &document, &error)) {
        WarnDamaged(fileName, error.line, error.reason.c_str());
        return SettingsLoad::Damaged;
    }
    for (const Field* field : kLoadOrder) LoadField(document, *field, fileName, settings);
    LoadPath(document, fileName, settings);
    if (settings->defGamma) settings->gamma = 50;
    return SettingsLoad::Loaded;
}

SettingsLoad LoadSettings(const std::string& path, const SettingsDefaults& defaults,
                          Settings* settings) {
    std::string bytes;
    std::string why;
    switch (ReadSettingsFile(path, &bytes, &why)) {
        case ReadStatus::Ok:
            return ReadSettingsText(bytes, path, defaults, settings);
        case ReadStatus::Missing:
            *settings = DefaultSettings(defaults);
            return SettingsLoad::Missing;
        case ReadStatus::TooLarge:
            *settings = DefaultSettings(defaults);
            WarnDamaged(path, 0, "larger than 64 KiB");
            return SettingsLoad::Damaged;
        case ReadStatus::Failed:
            break;
    }
    *settings = DefaultSettings(defaults);
    Warn(path, 0, "cannot read the settings file (%s); using the default settings",
         why.c_str());
    return SettingsLoad::Damaged;
}

std::string WriteSettingsText(RegDocument existing, const Settings& settings) {
    // Our key goes where it first stood (at the end of a new file), with our values first in
    // the save order, then everything else it held, in the order it was found, from every copy
    // of the key.
    std::vector<RegSection> sections;
    std::vector<RegEntry> kept;
    size_t ours = sections.max_size();
    for (RegSection& section : existing.sections) {
        if (!IsOurKey(section)) {
            sections.push_back(std::move(section));
            continue;
        }
        if (ours == sections.max_size()) {
            ours = sections.size();
            sections.emplace_back();
        }
        for (RegEntry& entry : section.entries) {
            if (!entry.isValue || !IsSavedName(entry.name)) kept.push_back(std::move(entry));
        }
    }
    if (ours == sections.max_size()) {
        ours = sections.size();
        sections.emplace_back();
    }

    RegSection& key = sections[ours];
    key.key = kSettingsKey;
    key.header = std::string("[") + kSettingsKey + "]";
    key.entries.clear();
    for (const Field* field : kSaveOrder) {
        uint32_t value = 0;
        if (field->flag) value = settings.*field->flag ? 1 : 0;
        if (field->number) value = settings.*field->number;
        key.entries.push_back(MakeRegValue(field->name, RegDwordData(value)));
    }
    for (RegEntry& entry : kept) key.entries.push_back(std::move(entry));

    existing.sections = std::move(sections);
    return FormatRegDocument(existing);
}

bool SaveSettings(const std::string& path, const Settings& settings, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path.empty()) {
        return fail("no folder for the settings: neither XDG_CONFIG_HOME nor HOME is set");
    }

    std::string bytes;
    std::string why;
    RegDocument document;
    bool damaged = false;
    switch (ReadSettingsFile(path, &bytes, &why)) {
        case ReadStatus::Ok:
            damaged = !ParseRegDocument(bytes, &document, nullptr);
            break;
        case ReadStatus::Missing:
            break;
        case ReadStatus::TooLarge:
            damaged = true;
            break;
        case ReadStatus::Failed:
            return fail("cannot read " + path + " (" + why + "), so it is not replaced");
    }

    const std::string text = WriteSettingsText(std::move(document), settings);
    if (text.size() > kMaxSettingsFileBytes) {
        return fail(path + " would grow beyond 64 KiB, so it is not replaced");
    }
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return fail("cannot create the folder " + folder.string() + ": " + ec.message());
    }
    if (damaged) KeepDamagedCopy(path);
    if (!platform::AtomicWriteFile(path, text, &why)) return fail(why);
    return true;
}

}  // namespace orv
