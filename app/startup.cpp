#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/hosted.h"
#include "app/monitors.h"
#include "app/settings.h"
#include "app/settings_store.h"
#include "platform/files.h"
#include "platform/process.h"
#include "resources/archive.h"
#include "resources/png_file.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 strings in the program and at the platform services; a path object made from a
// narrow string, or turned back into one, would use the ANSI code page on Windows instead.
fs::path PathOf(const std::string& utf8) { return fs::u8path(utf8); }

#ifndef _WIN32
bool HoldsArchive(const fs::path& folder) {
    return platform::IsRegularFile((folder / "data.sdd").u8string());
}

// Whether `path` lies inside `folder` (lexically: both are taken as written).
bool IsInside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}
#endif

}  // namespace

std::string DefaultDataFolder() {
    const fs::path exe = PathOf(platform::ExecutablePath());
#ifdef _WIN32
    // Windows: data.sdd is installed beside orvello.scr. Without the program's path, the
    // working directory.
    return exe.empty() ? std::string() : exe.parent_path().u8string();
#else
    if (!exe.empty() && IsInside(exe, ORVELLO_BUILD_DIR) && HoldsArchive(ORVELLO_BUILD_DATA_DIR))
        return ORVELLO_BUILD_DATA_DIR;
    if (!exe.empty()) {
        const fs::path beside = exe.parent_path().parent_path() / "share" / "orvello";
        if (HoldsArchive(beside)) return beside.u8string();
    }
    return ORVELLO_INSTALLED_DATA_DIR;
#endif
}

bool ReadDataPicture(const char* file, platform::Picture* picture) {
    const std::string folders[] = {CurrentSettings().path, DefaultDataFolder()};
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::string error;
        if (ReadPng((PathOf(folder) / file).u8string(), &picture->width, &picture->height,
                    &picture->rgb, &error))
            return true;
    }
    *picture = platform::Picture{};
    return false;
}

std::unique_ptr<platform::SettingsStore> UserSettingsStore() {
    return platform::OpenUserSettingsStore(kSettingsKey);
}

void LoadUserSettings(platform::Display* display) {
    SettingsDefaults defaults;
    if (display) {
        for (const platform::DisplayInfo& info : display->Displays()) {
            if (!info.primary) continue;
            defaults.width = static_cast<uint32_t>(info.mode.width);
            defaults.height = static_cast<uint32_t>(info.mode.height);
            if (info.mode.bitsPerPixel > 0)
                defaults.depth = static_cast<uint32_t>(info.mode.bitsPerPixel);
        }
    }
    defaults.dataPath = DefaultDataFolder();
    LoadSettings(*UserSettingsStore(), defaults, &CurrentSettings());
}

bool RootRunWindow(uint64_t* id, std::string* problem) {
    *id = platform::kRootWindow;
    const char* given = std::getenv("XSCREENSAVER_WINDOW");
    if (!given || !*given) return true;
    if (ParseWindowId(given, id)) return true;
    *id = platform::kRootWindow;
    *problem = std::string("XSCREENSAVER_WINDOW is not a window id: '") + given + "'";
    return false;
}

Startup InitApp(SaverApp& app, const std::string& data_override) {
    Startup startup;
    startup.display = platform::OpenDisplay(&startup.displayError);
    LoadUserSettings(startup.display.get());
    Settings& settings = CurrentSettings();

    std::vector<DisplayReport> reports;
    const platform::DisplayInfo* primary = nullptr;
    std::vector<platform::DisplayInfo> displays;
    if (startup.display) displays = startup.display->Displays();
    for (const platform::DisplayInfo& info : displays) {
        DisplayReport r;
        r.x = info.rect.left;
        r.y = info.rect.top;
        r.width = info.rect.width();
        r.height = info.rect.height();
        r.primary = info.primary;
        reports.push_back(r);
        if (info.primary && !primary) primary = &info;
    }
    app.monitors = EnumerateMonitors(reports);

    if (settings.useDesktop && primary) {
        settings.width = static_cast<uint32_t>(primary->mode.width);
        settings.height = static_cast<uint32_t>(primary->mode.height);
        if (primary->mode.bitsPerPixel > 0)
            settings.depth = static_cast<uint32_t>(primary->mode.bitsPerPixel);
    }

    if (!data_override.empty()) {
        std::snprintf(settings.path, sizeof settings.path, "%s", data_override.c_str());
    }
    // A folder that cannot be entered leaves the working directory as it was; the archive is
    // still looked for in the named folder, so the error names it.
    // The archive is named by an absolute path, taken before the change of directory: a
    // relative data folder ("--data build/content") means the one seen from where we started.
    std::error_code error;
    const fs::path folder =
        settings.path[0] ? fs::absolute(PathOf(settings.path), error) : fs::path();
    platform::ChangeDirectory(settings.path);
    SetArchivePath(folder.empty() ? "data.sdd" : (folder / "data.sdd").u8string());
    return startup;
}

}  // namespace orv
