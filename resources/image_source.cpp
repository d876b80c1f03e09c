/*
 * Sends the texture loaders' entry opens through a replaceable function, kept in a function-local
 * static, and falls back to MemFile::Open when none is installed. Also builds the two standard
 * picture alerts.
 */
#include "resources/image_source.h"

#include <string>
#include <utility>

#include "core/diagnostics.h"

namespace orv {
namespace {
ImageEntrySource& Source() {
    static ImageEntrySource source;
    return source;
}
}  // namespace

void SetImageEntrySource(ImageEntrySource source) {
    Source() = std::move(source);
}

bool OpenImageEntry(MemFile& file, const char* entry_name) {
    // An empty std::function tests false, so installing an empty source sends opens back to the
    // archive.
    if (Source()) return Source()(file, entry_name);
    return file.Open(entry_name);
}

void AlertEntryUnreadable(const char* format, const char* entry_name) {
    const std::string text = std::string("ARCH:Can't load ") + format + " file: " + entry_name;
    Alert(text.c_str(), "Error");
}

void AlertPictureRefused(const char* format, const char* entry_name) {
    const std::string text = std::string("Can't load ") + format + " file: " + entry_name;
    Alert(text.c_str(), "Error");
}

}  // namespace orv
