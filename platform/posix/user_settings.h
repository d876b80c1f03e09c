// Where the user's settings live on a desktop without a registry: a .reg file in the user's
// configuration folder.
#pragma once

#include <string>

namespace orv::platform {

// $XDG_CONFIG_HOME/orvello/settings.reg, or $HOME/.config/orvello/settings.reg when
// XDG_CONFIG_HOME is unset or not an absolute path; "" when HOME is not usable either.
std::string UserSettingsFilePath();

}  // namespace orv::platform
