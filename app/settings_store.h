// The user's saved settings: a text file in the REGEDIT4 (.reg) format, one key
// [HKEY_CURRENT_USER\Software\Brandmoor\Orvello] with "Name"=dword:... values and the string
// "Path", at $XDG_CONFIG_HOME/orvello/settings.reg.
//
// The file is the user's: whatever it holds besides our values (other keys, values we do not
// know, comments) is written back as it was. A damaged file is reported once and left alone
// until the user saves settings again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/reg_file.h"
#include "app/settings.h"

namespace orv {

inline constexpr const char kSettingsKey[] = "HKEY_CURRENT_USER\\Software\\Brandmoor\\Orvello";

// Larger files are taken as damaged, and a save that would make one fails.
inline constexpr size_t kMaxSettingsFileBytes = 64 * 1024;

// The longest data folder the Path setting holds (its buffer is 255 bytes with the terminator).
inline constexpr size_t kMaxSettingsPathLength = 254;

// What a missing value falls back to where the installation's defaults do not say: the
// desktop's display mode and the data folder that comes with the program.
struct SettingsDefaults {
    uint32_t width = 1024;
    uint32_t height = 768;
    uint32_t depth = 32;
    std::string dataPath;
};

enum class SettingsLoad {
    Loaded,   // from the file; missing or mistyped values took their defaults
    Missing,  // no file yet: every value took its default
    Damaged,  // the file could not be read or is not a settings file: one warning, all defaults
};

// $XDG_CONFIG_HOME/orvello/settings.reg, or $HOME/.config/orvello/settings.reg when
// XDG_CONFIG_HOME is unset or not an absolute path; "" when HOME is not usable either.
std::string DefaultSettingsPath();

// The defaults of a first start.
Settings DefaultSettings(const SettingsDefaults& defaults);

// Fills `settings` from the file at `path`. Every value missing from the file or stored with
// another type takes its default (a mistyped one with a warning naming the file and line).
// Numbers are used as stored, with no clamping. With DefGamma on, Gamma is 50.
SettingsLoad LoadSettings(const std::string& path, const SettingsDefaults& defaults,
                          Settings* settings);

// Writes the settings into the file at `path`, creating its folder if needed, and keeps
// everything else the file holds. Path is never written (an existing Path is kept); "ShowFlame"
// is always written as 0. The file is replaced whole or not at all. A damaged file is replaced
// by a new one and kept beside it as "<path>.damaged". False, with the reason in `error`, when
// the file cannot be written; the old file is then untouched.
bool SaveSettings(const std::string& path, const Settings& settings, std::string* error);

// The same over text, for tests and fuzzing. `fileName` names the file in warnings.
SettingsLoad ReadSettingsText(std::string_view text, const std::string& fileName,
                              const SettingsDefaults& defaults, Settings* settings);
// The settings merged into `existing` (an empty document for a new file), as file text.
std::string WriteSettingsText(RegDocument existing, const Settings& settings);

}  // namespace orv
