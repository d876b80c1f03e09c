/*
 * Turns the settings table into reads and writes of the settings store. LoadSettings starts from
 * DefaultSettings, has the store read every value at once, then lets each table row take its value
 * by name and type, keeping the default with a warning on a mismatch. SaveSettings builds the
 * value list in kSettingsWriteOrder and hands it to the store in a single Write. Warnings carry
 * the origin and line the store reported.
 */
#include "app/settings_store.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"

namespace orv {
namespace {

using platform::SettingType;
using platform::SettingValue;

// Up to kMaxSettingsPathLength bytes plus the terminator fit the record's buffer; a longer text
// writes nothing, so the path already in the record stays.
bool SetPath(std::string_view path, Settings* settings) {
    if (path.size() > kMaxSettingsPathLength) return false;
    std::memcpy(settings->path, path.data(), path.size());
    settings->path[path.size()] = '\0';
    return true;
}

void LoadValue(const platform::SettingsValues& values, const SettingRow& row, Settings* settings) {
    // Rows without a field (ShowFlame) are never looked up, so a stored value for them is ignored
    // without a warning.
    const bool hasField = row.flag || row.number || row.text;
    if (!hasField) return;
    const SettingValue* value = values.Find(row.name);
    if (!value) return;
    // Both text failures return with the default already in the record, since SetPath writes
    // nothing on a length failure.
    if (row.kind == SettingKind::kText) {
        if (value->type != SettingType::kString) {
            Warn(value->origin, value->line, "\"%s\" is not a string value; using the default",
                 row.name);
        } else if (!SetPath(value->text, settings)) {
            Warn(value->origin, value->line, "\"%s\" is longer than %zu bytes; using the default",
                 row.name, kMaxSettingsPathLength);
        }
        return;
    }
    // Switch and number rows both need a number-typed value.
    if (value->type != SettingType::kNumber) {
        Warn(value->origin, value->line, "\"%s\" is not a dword value; using the default",
             row.name);
        return;
    }
    // Stored numbers go in unclamped; a switch becomes on for any non-zero number.
    SetSettingNumber(row, value->number, settings);
}

void WarnDamaged(const std::string& origin, int line, const std::string& reason) {
    Warn(origin, line,
         "settings file is damaged (%s); using the default settings until settings are saved",
         reason.c_str());
}

}  // namespace

// Switch rows are always kFixed; only number and text rows take desktop or data-folder values.
Settings DefaultSettings(const SettingsDefaults& defaults) {
    Settings s;
    for (const SettingRow& row : kSettingsTable) {
        switch (row.from) {
            case SettingDefault::kFixed:
                SetSettingNumber(row, row.value, &s);
                break;
            case SettingDefault::kDesktopWidth:
                SetSettingNumber(row, defaults.width, &s);
                break;
            case SettingDefault::kDesktopHeight:
                SetSettingNumber(row, defaults.height, &s);
                break;
            case SettingDefault::kDesktopDepth:
                SetSettingNumber(row, defaults.depth, &s);
                break;
            case SettingDefault::kDataFolder:
                // A data folder that does not fit leaves Path empty after the warning.
                if (!SetPath(defaults.dataPath, &s)) {
                    Warn(defaults.dataPath, 0, "the data folder's path is longer than %zu bytes",
                         kMaxSettingsPathLength);
                    s.path[0] = '\0';
                }
                break;
        }
    }
    return s;
}

SettingsLoad LoadSettings(platform::SettingsStore& store, const SettingsDefaults& defaults,
                          Settings* settings) {
    *settings = DefaultSettings(defaults);
    platform::SettingsValues values;
    const platform::SettingsRead read = store.Read(&values);
    switch (read.state) {
        case platform::SettingsState::kNone:
            return SettingsLoad::Missing;
        // Damaged and unreadable stores both report Damaged, each with one warning.
        case platform::SettingsState::kDamaged:
            WarnDamaged(read.origin, read.line, read.reason);
            return SettingsLoad::Damaged;
        case platform::SettingsState::kUnreadable:
            Warn(read.origin, 0, "cannot read the settings file (%s); using the default settings",
                 read.reason.c_str());
            return SettingsLoad::Damaged;
        case platform::SettingsState::kLoaded:
            break;
    }
    for (const SettingRow& row : kSettingsTable) LoadValue(values, row, settings);
    // This runs after the loop so it wins whatever the row order: Gamma 70 stored with DefGamma 1
    // loads as 50.
    if (settings->defGamma) settings->gamma = kNeutralGamma;
    return SettingsLoad::Loaded;
}

bool SaveSettings(platform::SettingsStore& store, const Settings& settings, std::string* error) {
    platform::SettingsValues values;
    for (const char* name : kSettingsWriteOrder) {
        // The static_assert on the write order guarantees every name has a row, so this index
        // never reaches kNoSettingRow.
        const SettingRow& row = kSettingsTable[FindSettingRow(name)];
        // Path is the only text row and it is not written, so with this table every value goes out
        // as a number; ShowFlame's comes from its table value 0.
        values.values.push_back(row.text
                                    ? SettingValue::String(row.name, settings.*row.text)
                                    : SettingValue::Number(row.name, SettingNumber(row, settings)));
    }
    std::vector<platform::SettingsNotice> notices;
    const bool written = store.Write(values, error, &notices);
    // The store's notices are reported whether or not the write succeeded.
    for (const platform::SettingsNotice& notice : notices) {
        Warn(notice.origin, notice.line, "%s", notice.text.c_str());
    }
    return written;
}

}  // namespace orv
