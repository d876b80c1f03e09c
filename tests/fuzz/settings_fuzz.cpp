// Any bytes as a settings file. Reading never fails hard; when the bytes read as a settings
// file, saving other values into them and reading back gives exactly those values, keeps the
// data folder, and saving the same values again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_store.h"
#include "core/diagnostics.h"
#include "platform/regfile/reg_file.h"
#include "platform/regfile/reg_file_store.h"

namespace {

bool SameValues(const orv::Settings& a, const orv::Settings& b) {
    return a.showClock == b.showClock && a.timeFormat12 == b.timeFormat12 &&
           a.enableMusic == b.enableMusic && a.useDesktop == b.useDesktop &&
           a.defGamma == b.defGamma && a.width == b.width && a.height == b.height &&
           a.depth == b.depth && a.volume == b.volume && a.gamma == b.gamma && a.speed == b.speed &&
           a.showFps == b.showFps && a.vsync == b.vsync && a.mouseExit == b.mouseExit &&
           std::strcmp(a.path, b.path) == 0;
}

// The settings file in memory, as the file store reads and writes it.
class TextStore : public orv::platform::SettingsStore {
  public:
    explicit TextStore(std::string bytes) : bytes(std::move(bytes)) {}
    orv::platform::SettingsRead Read(orv::platform::SettingsValues* values) override {
        return orv::platform::ReadRegSettings(bytes, "fuzz.reg", orv::kSettingsKey, values);
    }
    bool Write(const orv::platform::SettingsValues& values, std::string*,
               std::vector<orv::platform::SettingsNotice>*) override {
        std::string text = orv::platform::WriteRegSettings(bytes, orv::kSettingsKey, values);
        if (text.size() > orv::platform::kMaxRegSettingsBytes) return false;
        bytes = std::move(text);
        return true;
    }
    std::string Location() const override { return "fuzz.reg"; }

    std::string bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextStore store(std::string(reinterpret_cast<const char*>(data), size));
    const orv::SettingsDefaults defaults{800, 600, 16, "/data"};
    orv::Settings loaded;
    const orv::SettingsLoad result = orv::LoadSettings(store, defaults, &loaded);
    orv::ClearDiagnostics();
    if (loaded.defGamma && loaded.gamma != 50) std::abort();
    if (std::strlen(loaded.path) > orv::kMaxSettingsPathLength) std::abort();
    if (result != orv::SettingsLoad::Loaded) {
        if (!SameValues(loaded, orv::DefaultSettings(defaults))) std::abort();
        return 0;
    }

    orv::platform::RegDocument document;
    if (!orv::platform::ParseRegDocument(store.bytes, &document, nullptr)) std::abort();
    orv::Settings wanted = loaded;
    wanted.showClock = !loaded.showClock;
    wanted.defGamma = false;
    wanted.gamma = static_cast<uint32_t>(size) * 2654435761u;
    wanted.speed = ~loaded.speed;
    wanted.mouseExit = (size & 1) != 0;
    if (!orv::SaveSettings(store, wanted, nullptr)) return 0;  // would outgrow the size limit
    const std::string written = store.bytes;

    orv::Settings reread;
    if (orv::LoadSettings(store, defaults, &reread) != orv::SettingsLoad::Loaded) std::abort();
    orv::ClearDiagnostics();
    if (!SameValues(reread, wanted)) std::abort();  // the data folder was kept too

    if (!orv::SaveSettings(store, wanted, nullptr) || store.bytes != written) std::abort();
    return 0;
}
