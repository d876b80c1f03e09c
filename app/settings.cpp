/*
 * Fills and reads the settings record through the table's member pointers: the constructor and
 * RestoreDialogDefaults write rows' table values through SetSettingNumber, and SettingNumber reads
 * a field back as a number.
 */
#include "app/settings.h"

#include "app/settings_table.h"

namespace orv {

// The Path row has only a text field, which SetSettingNumber leaves alone, so path{} is what makes
// the path start empty.
Settings::Settings() : path{} {
    for (const SettingRow& row : kSettingsTable) SetSettingNumber(row, row.value, this);
}

void SetSettingNumber(const SettingRow& row, uint32_t number, Settings* settings) {
    // Any non-zero number turns a switch on, e.g. 7 → true, which SettingNumber later gives back
    // as 1.
    if (row.flag) settings->*row.flag = number != 0;
    if (row.number) settings->*row.number = number;
}

uint32_t SettingNumber(const SettingRow& row, const Settings& settings) {
    if (row.flag) return settings.*row.flag ? 1 : 0;
    if (row.number) return settings.*row.number;
    // A row with no field, such as ShowFlame, gives its table value, so saving writes 0 for it.
    return row.value;
}

void RestoreDialogDefaults(Settings* settings) {
    for (const SettingRow& row : kSettingsTable) {
        if (row.onRestore == OnRestore::kReset) SetSettingNumber(row, row.value, settings);
    }
}

Settings& CurrentSettings() {
    static Settings settings;
    return settings;
}

}  // namespace orv
