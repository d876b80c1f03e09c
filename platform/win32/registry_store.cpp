// The user's settings in the registry itself: the values of one key under HKEY_CURRENT_USER.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

using win32::ErrorText;
using win32::Narrow;
using win32::Widen;

// The part of "HKEY_CURRENT_USER\Software\..." below the root; false for another root.
bool SubKeyOfCurrentUser(const std::string& key, std::wstring* sub_key) {
    for (const char* root : {"HKEY_CURRENT_USER\\", "HKCU\\"}) {
        const std::string prefix = root;
        if (key.size() > prefix.size() && SettingNamesEqual(key.substr(0, prefix.size()), prefix)) {
            *sub_key = Widen(key.substr(prefix.size()));
            return true;
        }
    }
    return false;
}

// A stored value as the program sees it: REG_DWORD of four bytes is a number, REG_SZ is text
// (up to its first terminator), anything else is reported as stored but of no use.
SettingValue ValueOf(std::string name, DWORD type, const std::vector<BYTE>& data, DWORD size,
                     const std::string& origin) {
    SettingValue value;
    value.name = std::move(name);
    value.origin = origin;
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        value.type = SettingType::kNumber;
        value.number = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                       static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    } else if (type == REG_SZ && size % sizeof(wchar_t) == 0) {
        value.type = SettingType::kString;
        const wchar_t* text = reinterpret_cast<const wchar_t*>(data.data());
        size_t length = 0;
        while (length < size / sizeof(wchar_t) && text[length] != L'\0') ++length;
        value.text = Narrow(text, length);
    } else {
        value.type = SettingType::kOther;
    }
    return value;
}

// What a value held before a write, to put it back when a later value of the same write fails.
struct Previous {
    std::wstring name;
    bool existed = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

Previous Remember(HKEY key, const std::wstring& name) {
    Previous p;
    p.name = name;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &p.type, nullptr, &size) != ERROR_SUCCESS) {
        return p;
    }
    p.data.resize(size);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &p.type, p.data.data(), &size) ==
        ERROR_SUCCESS) {
        p.data.resize(size);
        p.existed = true;
    }
    return p;
}

void PutBack(HKEY key, const Previous& p) {
    if (p.existed) {
        RegSetValueExW(key, p.name.c_str(), 0, p.type, p.data.data(),
                       static_cast<DWORD>(p.data.size()));
    } else {
        RegDeleteValueW(key, p.name.c_str());
    }
}

LSTATUS SetValue(HKEY key, const std::wstring& name, const SettingValue& value) {
    if (value.type == SettingType::kNumber) {
        const DWORD number = value.number;
        return RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    const std::wstring text = Widen(value.text);
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

class RegistrySettingsStore : public SettingsStore {
  public:
    explicit RegistrySettingsStore(std::string key) : key_(std::move(key)) {
        valid_ = SubKeyOfCurrentUser(key_, &sub_key_);
    }

    SettingsRead Read(SettingsValues* values) override {
        values->values.clear();
        SettingsRead result;
        result.origin = key_;
        if (!valid_) {
            result.state = SettingsState::kUnreadable;
            result.reason = "not a key of HKEY_CURRENT_USER";
            return result;
        }
        HKEY key = nullptr;
        const LSTATUS opened =
            RegOpenKeyExW(HKEY_CURRENT_USER, sub_key_.c_str(), 0, KEY_QUERY_VALUE, &key);
        if (opened == ERROR_FILE_NOT_FOUND) return result;  // kNone: never written
        if (opened != ERROR_SUCCESS) {
            result.state = SettingsState::kUnreadable;
            result.reason = ErrorText(static_cast<DWORD>(opened));
            return result;
        }
        DWORD count = 0, longest_name = 0, longest_data = 0;
        LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, &count, &longest_name, &longest_data, nullptr,
                                          nullptr);
        std::vector<SettingValue> found;
        std::wstring name;
        std::vector<BYTE> data;
        for (DWORD i = 0; status == ERROR_SUCCESS; ++i) {
            name.assign(longest_name + 1, L'\0');
            data.assign(longest_data + sizeof(wchar_t), 0);  // room for a missing terminator
            DWORD name_length = static_cast<DWORD>(name.size());
            DWORD type = REG_NONE;
            DWORD size = longest_data;
            status = RegEnumValueW(key, i, name.data(), &name_length, nullptr, &type, data.data(),
                                   &size);
            if (status == ERROR_MORE_DATA) {
                // Another program made a value larger since the key was asked: ask again.
                RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &count, &longest_name, &longest_data, nullptr, nullptr);
                --i;
                status = ERROR_SUCCESS;
                continue;
            }
            if (status != ERROR_SUCCESS) break;
            found.push_back(ValueOf(Narrow(name.data(), name_length), type, data, size, key_));
        }
        RegCloseKey(key);
        if (status != ERROR_NO_MORE_ITEMS) {
            result.state = SettingsState::kUnreadable;
            result.reason = ErrorText(static_cast<DWORD>(status));
            return result;
        }
        // A key that holds no value is what a first start leaves behind: nothing stored yet.
        if (found.empty()) return result;
        values->values = std::move(found);
        result.state = SettingsState::kLoaded;
        return result;
    }

    // The registry writes value by value; a failure part way puts back what the values written
    // so far held before, so the key is left as it was.
    bool Write(const SettingsValues& values, std::string* error,
               std::vector<SettingsNotice>*) override {
        auto fail = [error](const std::string& why) {
            if (error) *error = why;
            return false;
        };
        if (!valid_) return fail(key_ + " is not a key of HKEY_CURRENT_USER");
        HKEY key = nullptr;
        const LSTATUS created =
            RegCreateKeyExW(HKEY_CURRENT_USER, sub_key_.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                            &key, nullptr);
        if (created != ERROR_SUCCESS) {
            return fail("cannot open " + key_ + ": " + ErrorText(static_cast<DWORD>(created)));
        }
        std::vector<Previous> written;
        std::string failure;
        for (const SettingValue& value : values.values) {
            if (value.type == SettingType::kOther) continue;  // nothing to write it as
            const std::wstring name = Widen(value.name);
            written.push_back(Remember(key, name));
            const LSTATUS status = SetValue(key, name, value);
            if (status != ERROR_SUCCESS) {
                failure = "cannot write " + value.name + " in " + key_ + ": " +
                          ErrorText(static_cast<DWORD>(status));
                break;
            }
        }
        if (!failure.empty()) {
            for (auto p = written.rbegin(); p != written.rend(); ++p) PutBack(key, *p);
        }
        RegCloseKey(key);
        return failure.empty() || fail(failure);
    }

    std::string Location() const override { return key_; }

  private:
    std::string key_;
    std::wstring sub_key_;
    bool valid_ = false;
};

}  // namespace

std::unique_ptr<SettingsStore> OpenUserSettingsStore(const std::string& key) {
    return std::make_unique<RegistrySettingsStore>(key);
}

}  // namespace orv::platform
