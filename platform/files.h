// Replacing a file safely: the new contents appear whole or not at all.
#pragma once

#include <string>

namespace orv::platform {

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames it over `path`, so
// a crash or a full disk leaves either the old file or the new one, never a truncated one. The
// folder must exist. An existing file keeps its permissions; when `path` is a symbolic link the
// file it points to is replaced and the link stays. On failure `path` is untouched, no
// temporary file is left, and `error` says what failed.
bool AtomicWriteFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace orv::platform
