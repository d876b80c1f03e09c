// How the texture loaders open archive entries, and what they tell the user about a picture they
// cannot load. Entries are opened through MemFile::Open (the data archive) unless tests and tools
// install a source of their own so that images and lists can be served from memory.
#pragma once

#include <functional>

#include "resources/memfile.h"

namespace orv {

// Opens `entry_name` into the empty `file`; false when the entry cannot be opened.
using ImageEntrySource = std::function<bool(MemFile& file, const char* entry_name)>;

// Installs a source; an empty one restores MemFile::Open.
void SetImageEntrySource(ImageEntrySource source);

// Opens an entry for the texture loaders through the installed source.
bool OpenImageEntry(MemFile& file, const char* entry_name);

// A picture that cannot be loaded, whatever the cause, gives the user an alert and a warning
// naming the entry with the cause; the alert comes first. These are the alerts of the two
// common causes, captioned "Error": "ARCH:Can't load JPG file: ENTRY" when the entry cannot be
// read, "Can't load JPG file: ENTRY" when its data is refused. `format` is "JPG" or "TGA".
void AlertEntryUnreadable(const char* format, const char* entry_name);
void AlertPictureRefused(const char* format, const char* entry_name);

}  // namespace orv
