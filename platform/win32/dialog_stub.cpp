// Stand-in for the dialog service (dialog.h) until the Windows dialog backend exists: every
// dialog reports that it is not available, so the program says so instead of showing nothing.
#include "platform/dialog.h"

namespace orv::platform {

int32_t RunDialog(const DialogTemplate&, DialogHandler&, uint64_t, std::string* error) {
    if (error) *error = "dialogs are not available in this build yet";
    return -1;
}

}  // namespace orv::platform
