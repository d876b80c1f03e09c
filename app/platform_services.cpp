#include "app/platform_services.h"

#include "app/confined_helper.h"
#include "core/diagnostics.h"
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

}  // namespace

void ConnectConfinedUnpacker() {
    SetConfinedRunner(RunConfinedJobInHelper);
}

void ConnectPlatformServices() {
    SetFileStampFunction(StampWithPlatform);
    ConnectConfinedUnpacker();
    SetAlertHandler(platform::ShowMessageBox);
}

}  // namespace orv
