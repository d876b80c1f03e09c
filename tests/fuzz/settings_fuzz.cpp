// Any bytes as a settings file. Reading never fails hard; when the bytes read as a settings
// file, saving other values into them and reading back gives exactly those values, keeps the
// data folder, and saving the same values again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/settings_store.h"
#include "core/diagnostics.h"

namespace {

bool SameValues(const orv::Settings& a, const orv::Settings& b) {
    return a.showClock == b.showClock && a.timeFormat12 == b.timeFormat12 &&
           a.enableMusic == b.enableMusic && a.useDesktop == b.useDesktop &&
           a.defGamma == b.defGamma && a.width == b.width && a.height == b.height &&
           a.depth == b.depth && a.volume == b.volume && a.gamma == b.gamma &&
           a.speed == b.speed && a.showFps == b.showFps && a.vsync == b.vsync &&
           a.mouseExit == b.mouseExit && std::strcmp(a.path, b.path) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orv::SettingsDefaults defaults{800, 600, 16, "/data"};
    orv::Settings loaded;
    const orv::SettingsLoad result = orv::ReadSettingsText(text, "fuzz.reg", defaults, &loaded);
    orv::ClearDiagnostics();
    if (loaded.defGamma && loaded.gamma != 50) std::abort();
    if (std::strlen(loaded.path) > orv::kMaxSettingsPathLength) std::abort();
    if (result != orv::SettingsLoad::Loaded) {
        if (!SameValues(loaded, orv::DefaultSettings(defaults))) std::abort();
        return 0;
    }

    orv::RegDocument document;
    if (!orv::ParseRegDocument(text, &document, nullptr)) std::abort();
    orv::Settings wanted = loaded;
    wanted.showClock = !loaded.showClock;
    wanted.defGamma = false;
    wanted.gamma = static_cast<uint32_t>(size) * 2654435761u;
    wanted.speed = ~loaded.speed;
    wanted.mouseExit = (size & 1) != 0;
    const std::string written = orv::WriteSettingsText(document, wanted);
    if (written.size() > orv::kMaxSettingsFileBytes) return 0;

    orv::Settings reread;
    if (orv::ReadSettingsText(written, "fuzz.reg", defaults, &reread) !=
        orv::SettingsLoad::Loaded) {
        std::abort();
    }
    orv::ClearDiagnostics();
    if (!SameValues(reread, wanted)) std::abort();  // the data folder was kept too

    orv::RegDocument again;
    if (!orv::ParseRegDocument(written, &again, nullptr)) std::abort();
    if (orv::WriteSettingsText(again, wanted) != written) std::abort();
    return 0;
}
