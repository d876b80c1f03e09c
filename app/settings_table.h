// Every setting in one table: its name in the settings store, its type, its field in the
// settings record, its default and what the configuration dialog's "Restore Defaults" does with
// it. The record's initial values, the defaults of a first start, Restore Defaults and what is
// read and written all come from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings.h"

namespace orv {

enum class SettingKind {
    kSwitch,  // 0 or 1 in the record; stored as a number, any non-zero number reads as on
    kNumber,  // an unsigned 32-bit number, stored and used as it is
    kText,    // a string of at most kMaxSettingsPathLength bytes
};

// Where a first start takes a setting's value from.
enum class SettingDefault {
    kFixed,         // `value`
    kDesktopWidth,  // the desktop's display mode, `value` while it is not known
    kDesktopHeight,
    kDesktopDepth,
    kDataFolder,  // the data folder that comes with the program
};

// The longest data folder the Path setting holds (its buffer is 255 bytes with the terminator).
inline constexpr size_t kMaxSettingsPathLength = 254;

// The brightness Gamma holds while "use default gamma" (DefGamma) is on: the display as it is.
inline constexpr uint32_t kNeutralGamma = 50;

// What the configuration dialog's "Restore Defaults" does with a setting.
enum class OnRestore {
    kReset,  // sets it to its default
    kKeep,   // leaves it as it is
};

struct SettingRow {
    const char* name;
    SettingKind kind;
    // The field in the record, by kind; all null for a value that has none.
    bool Settings::*flag;
    uint32_t Settings::*number;
    char (Settings::*text)[sizeof(Settings::path)];
    uint32_t value;
    SettingDefault from;
    OnRestore onRestore;
    bool written;  // saving writes it: the field, or `value` when there is none
};

constexpr SettingRow Switch(const char* name, bool Settings::*field, uint32_t value,
                            OnRestore onRestore) {
    return {name,  SettingKind::kSwitch,   field,     nullptr, nullptr,
            value, SettingDefault::kFixed, onRestore, true};
}
constexpr SettingRow Number(const char* name, uint32_t Settings::*field, uint32_t value,
                            SettingDefault from, OnRestore onRestore) {
    return {name, SettingKind::kNumber, nullptr, field, nullptr, value, from, onRestore, true};
}
// Read only: a text the installation writes.
constexpr SettingRow InstalledText(const char* name,
                                   char (Settings::*field)[sizeof(Settings::path)],
                                   SettingDefault from) {
    return {name, SettingKind::kText, nullptr, nullptr, field, 0, from, OnRestore::kKeep, false};
}

// In the order the settings are read (and warned about). A value with no field is never read.
// clang-format off
inline constexpr SettingRow kSettingsTable[] = {
    //     name           field                    default        first start from                Restore Defaults
    Switch("ShowClock",   &Settings::showClock,    1,                                             OnRestore::kReset),
    Switch("TimeFormat",  &Settings::timeFormat12, 0,                                             OnRestore::kKeep),
    Switch("EnableMusic", &Settings::enableMusic,  1,                                             OnRestore::kReset),
    Switch("UseDesktop",  &Settings::useDesktop,   1,                                             OnRestore::kReset),
    // No longer used: always written as 0, never read.
    Switch("ShowFlame",   nullptr,                 0,                                             OnRestore::kKeep),
    Switch("DefGamma",    &Settings::defGamma,     1,                                             OnRestore::kReset),
    // Restore Defaults selects the desktop's mode in the dialog's list instead; OK reads it.
    Number("Width",       &Settings::width,        1024,          SettingDefault::kDesktopWidth,  OnRestore::kKeep),
    Number("Height",      &Settings::height,       768,           SettingDefault::kDesktopHeight, OnRestore::kKeep),
    Number("Depth",       &Settings::depth,        32,            SettingDefault::kDesktopDepth,  OnRestore::kKeep),
    Number("Volume",      &Settings::volume,       100,           SettingDefault::kFixed,         OnRestore::kReset),
    Number("Gamma",       &Settings::gamma,        kNeutralGamma, SettingDefault::kFixed,         OnRestore::kReset),
    Number("Speed",       &Settings::speed,        50,            SettingDefault::kFixed,         OnRestore::kKeep),
    Switch("ShowFPS",     &Settings::showFps,      0,                                             OnRestore::kReset),
    Switch("VSync",       &Settings::vsync,        0,                                             OnRestore::kReset),
    Switch("MouseExit",   &Settings::mouseExit,    0,                                             OnRestore::kReset),
    InstalledText("Path", &Settings::path,                        SettingDefault::kDataFolder),
};
// clang-format on

// The order saving writes the values in; every row with `written` appears once.
inline constexpr const char* kSettingsWriteOrder[] = {
    "ShowClock", "TimeFormat", "EnableMusic", "UseDesktop", "ShowFlame",
    "DefGamma",  "Width",      "Height",      "Depth",      "Volume",
    "Speed",     "Gamma",      "VSync",       "MouseExit",  "ShowFPS",
};

inline constexpr size_t kNoSettingRow = sizeof kSettingsTable / sizeof kSettingsTable[0];

// The index of the row of that name in kSettingsTable; kNoSettingRow when there is none.
constexpr size_t FindSettingRow(std::string_view name) {
    size_t i = 0;
    while (i < kNoSettingRow && std::string_view(kSettingsTable[i].name) != name) ++i;
    return i;
}

// The table's value for a first start where nothing else is known.
constexpr uint32_t TableDefault(SettingDefault from) {
    for (const SettingRow& row : kSettingsTable) {
        if (row.from == from) return row.value;
    }
    return 0;
}

namespace settings_table_checks {
constexpr bool WriteOrderIsComplete() {
    size_t written = 0;
    for (const SettingRow& row : kSettingsTable) written += row.written ? 1 : 0;
    if (written != sizeof kSettingsWriteOrder / sizeof kSettingsWriteOrder[0]) return false;
    for (const char* name : kSettingsWriteOrder) {
        const size_t row = FindSettingRow(name);
        if (row == kNoSettingRow || !kSettingsTable[row].written) return false;
        size_t times = 0;
        for (const char* other : kSettingsWriteOrder) times += FindSettingRow(other) == row;
        if (times != 1) return false;
    }
    return true;
}
static_assert(WriteOrderIsComplete(), "every written setting appears once in the write order");
}  // namespace settings_table_checks

// What a missing value falls back to where the table's defaults do not say: the desktop's
// display mode and the data folder that comes with the program.
struct SettingsDefaults {
    uint32_t width = TableDefault(SettingDefault::kDesktopWidth);
    uint32_t height = TableDefault(SettingDefault::kDesktopHeight);
    uint32_t depth = TableDefault(SettingDefault::kDesktopDepth);
    std::string dataPath;
};

// Sets the row's field to `number` (a switch: on when non-zero). Rows without a number field
// are left alone.
void SetSettingNumber(const SettingRow& row, uint32_t number, Settings* settings);
// The row's field as a number (a switch: 0 or 1); a row without one gives its `value`.
uint32_t SettingNumber(const SettingRow& row, const Settings& settings);

// What "Restore Defaults" does to the record: every row with OnRestore::kReset takes its value.
void RestoreDialogDefaults(Settings* settings);

}  // namespace orv
