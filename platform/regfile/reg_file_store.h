// A settings store in a .reg file: the key and its values as a registry editor exports them, so
// the file can be read, edited by hand, or imported into a registry.
//
// The file is the user's: whatever it holds besides the values written (other keys, values of
// other names, comments) is written back as it was. Files exported as "Windows Registry Editor
// Version 5.00" (UTF-16LE or UTF-8) are read too; writing always gives REGEDIT4 in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace orv::platform {

// Larger files are taken as damaged, and a write that would make one fails.
inline constexpr size_t kMaxRegSettingsBytes = 64 * 1024;

class RegFileSettingsStore : public SettingsStore {
  public:
    // The file at `path` ("" when there is no place for one), holding the values under `key`.
    RegFileSettingsStore(std::string path, std::string key);

    // A missing file is kNone. A file that is too large or is not a .reg file is kDamaged and
    // is left alone until the next write, which keeps it beside the new file as
    // "<path>.damaged".
    SettingsRead Read(SettingsValues* values) override;
    // Creates the file's folder if needed and replaces the file whole or not at all.
    bool Write(const SettingsValues& values, std::string* error,
               std::vector<SettingsNotice>* notices) override;
    std::string Location() const override { return path_; }

  private:
    std::string path_;
    std::string key_;
};

// The same over the file's bytes, for tests and fuzzing. `origin` names the file in the values
// and the result. Within the key (which may appear more than once) the last value of a name
// wins, and "Name"=- deletes the value, as when the file is imported value by value.
SettingsRead ReadRegSettings(std::string_view bytes, const std::string& origin,
                             std::string_view key, SettingsValues* values);
// `values` merged into the key of the file `existing` (its bytes; "" or a damaged file gives a
// new file), as REGEDIT4 text. The key stays where it first stood (at the end of a new file)
// and holds the written values first, then everything else it held, in the order it was found,
// from every copy of the key.
std::string WriteRegSettings(std::string_view existing, std::string_view key,
                             const SettingsValues& values);

}  // namespace orv::platform
