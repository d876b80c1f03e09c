/*
 * Builds the user's settings file path from the environment and opens a .reg settings store on it,
 * keyed by the caller's key.
 */
#include "platform/posix/user_settings.h"

#include <cstdlib>
#include <memory>

#include "platform/regfile/reg_file_store.h"
#include "platform/settings_store.h"

namespace orv::platform {

std::string UserSettingsFilePath() {
    // Relative paths in XDG variables are invalid and must be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        // A HOME that is unset or relative gives "", and OpenUserSettingsStore hands that "" on to
        // the store as its path.
        if (!home || home[0] != '/') return "";
        folder = std::string(home) + "/.config";
    }
    return folder + "/orvello/settings.reg";
}

std::unique_ptr<SettingsStore> OpenUserSettingsStore(const std::string& key) {
    return std::make_unique<RegFileSettingsStore>(UserSettingsFilePath(), key);
}

}  // namespace orv::platform
