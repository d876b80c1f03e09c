// Loading the settings record from the user's settings store and saving it there: what each
// stored value means (app/settings_table.h). Where and how the values are kept is the store's
// business (platform/settings_store.h); the program's store is the one UserSettingsStore()
// (app/startup.h) opens.
#pragma once

#include <string>

#include "app/settings.h"
#include "app/settings_table.h"
#include "platform/settings_store.h"

namespace orv {

// The key every value is stored under.
inline constexpr const char kSettingsKey[] = "HKEY_CURRENT_USER\\Software\\Brandmoor\\Orvello";

enum class SettingsLoad {
    Loaded,   // from the store; missing or mistyped values took their defaults
    Missing,  // nothing stored yet: every value took its default
    Damaged,  // the store could not be read or holds no settings: one warning, all defaults
};

// The defaults of a first start.
Settings DefaultSettings(const SettingsDefaults& defaults);

// Fills `settings` from the store. Every value missing from it or stored with another type
// takes its default (a mistyped one with a warning naming where it was found, file and line).
// Numbers are used as stored, with no clamping. With DefGamma on, Gamma is 50.
SettingsLoad LoadSettings(platform::SettingsStore& store, const SettingsDefaults& defaults,
                          Settings* settings);

// Writes the settings into the store, which keeps every other value it holds. Path is never
// written (an existing Path is kept); "ShowFlame" is always written as 0. False, with the
// reason in `error`, when the store cannot be written; what it held is then untouched.
bool SaveSettings(platform::SettingsStore& store, const Settings& settings, std::string* error);

}  // namespace orv
