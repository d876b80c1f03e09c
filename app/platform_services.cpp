#include "app/platform_services.h"

#include "app/confined_helper.h"
#include "app/loading_screen.h"
#include "core/diagnostics.h"
#include "core/services.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "resources/confined_job.h"
#include "resources/file_stamp.h"

namespace orv {
namespace {

bool StampWithPlatform(const std::string& path, FileStamp* stamp) {
    platform::FileStamp s;
    if (!platform::StampFile(path, &s)) return false;
    stamp->size = s.size;
    stamp->mtime_ns = s.mtime_ns;
    stamp->identity = s.inode;
    return true;
}

// The caption of an error's message box; an alert brings its own.
constexpr const char* kErrorCaption = "Orvello";

}  // namespace

void TellUser(const Report& report) {
    platform::WriteMessageLine(ReportLine(report).c_str());
    switch (report.kind) {
        case ReportKind::kAlert:
            platform::ShowMessageDialog(report.text, report.caption);
            break;
        case ReportKind::kError:
            platform::ShowMessageDialog(report.text, kErrorCaption);
            break;
        case ReportKind::kNotice:
        case ReportKind::kWarning:
            break;
    }
}

void ConnectConfinedUnpacker() {
    Services services = EngineServices();
    services.runConfined = RunConfinedJobInHelper;
    InstallServices(services);
}

void ConnectPlatformServices() {
    Services services;
    services.stampFile = StampWithPlatform;
    services.runConfined = RunConfinedJobInHelper;
    services.report = TellUser;
    services.loadProgress = ShowLoadingProgress;
    InstallServices(services);
}

}  // namespace orv
