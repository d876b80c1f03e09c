// Any bytes as a command line, and as main()'s arguments (split at zero bytes) joined into one.
// The mode is always one of the four, a window number only comes with /c or /p and is never
// negative, and the module name never changes what the rest of the line asks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

void Check(orv::SaverApp& app, const std::string& line) {
    const orv::RunMode mode = app.ParseCommandLine(line.c_str());
    const int32_t m = static_cast<int32_t>(mode);
    if (m < 0 || m > 3) std::abort();
    if (app.parentWindow < 0) std::abort();
    if (app.parentWindow != 0 && mode != orv::RunMode::Configure &&
        mode != orv::RunMode::Preview) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    orv::SaverApp app;
    Check(app, bytes);

    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        args.push_back(bytes.substr(start, end - start));
    }
    args.push_back(bytes.substr(start));
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    const std::string joined = orv::JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    Check(app, joined);
    const orv::RunMode mode = app.ParseCommandLine(joined.c_str());
    const int32_t parent = app.parentWindow;

    argv[0] = "orvello";
    const std::string plain = orv::JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    if (app.ParseCommandLine(plain.c_str()) != mode || app.parentWindow != parent) std::abort();
    return 0;
}
