// The user's saved settings: typed values under one key (a registry key such as
// HKEY_CURRENT_USER\Software\Maker\Program), read as a whole and written as a whole.
//
// A store knows where and how the values are kept; what they mean is the program's business. A
// value is a 32-bit number (REG_DWORD) or a string (REG_SZ); a value stored as anything else is
// reported as such, so the program can say it does not use it. Every value remembers where it
// was found, so messages can name the file and line (or the registry key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform {

enum class SettingType {
    kNumber,  // a 32-bit unsigned number
    kString,  // text
    kOther,   // stored, but as neither: binary data, a malformed number, another value type
};

struct SettingValue {
    std::string name;
    SettingType type = SettingType::kNumber;
    uint32_t number = 0;  // kNumber
    std::string text;     // kString
    std::string origin;   // where it was found, for messages: a file, or the registry key
    int line = 0;         // the line in that file, 1-based; 0 where there is none

    static SettingValue Number(std::string_view name, uint32_t number) {
        SettingValue v;
        v.name = name;
        v.type = SettingType::kNumber;
        v.number = number;
        return v;
    }
    static SettingValue String(std::string_view name, std::string_view text) {
        SettingValue v;
        v.name = name;
        v.type = SettingType::kString;
        v.text = text;
        return v;
    }
};

// Value names compare without regard to ASCII case, as registry names do.
inline bool SettingNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The values of the key. Read: one entry per stored name, in no particular order. Written: in
// the order to write them.
struct SettingsValues {
    std::vector<SettingValue> values;

    const SettingValue* Find(std::string_view name) const {
        for (const SettingValue& v : values) {
            if (SettingNamesEqual(v.name, name)) return &v;
        }
        return nullptr;
    }
};

enum class SettingsState {
    kNone,        // nothing is stored yet
    kLoaded,      // the values were read
    kDamaged,     // something is stored but is not settings: `reason`, at `origin` (and `line`)
    kUnreadable,  // what is stored could not be read at all: `reason`, at `origin`
};

struct SettingsRead {
    SettingsState state = SettingsState::kNone;
    std::string reason;
    std::string origin;
    int line = 0;
};

// Something worth telling the user that did not stop a write, such as a copy that could not be
// kept.
struct SettingsNotice {
    std::string origin;
    int line = 0;
    std::string text;
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // Reads every value of the key into `values` (emptied first; left empty unless kLoaded).
    virtual SettingsRead Read(SettingsValues* values) = 0;

    // Stores `values` in their order, replacing stored values of the same names and keeping
    // every other value. All or nothing: false, with the reason in `error`, leaves what was
    // stored as it was. `notices` (may be null) receives what the user should hear of anyway.
    virtual bool Write(const SettingsValues& values, std::string* error,
                       std::vector<SettingsNotice>* notices) = 0;

    // Where the settings live, for messages: a file's path or the registry key.
    virtual std::string Location() const = 0;
};

// The current user's settings store of this platform for the registry key `key`
// ("HKEY_CURRENT_USER\Software\Maker\Program"): the registry itself where there is one, else a
// file holding that key as a registry export would.
std::unique_ptr<SettingsStore> OpenUserSettingsStore(const std::string& key);

}  // namespace orv::platform
