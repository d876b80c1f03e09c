/*
 * Keeps program settings as values under one key of a .reg text file, and merges them with
 * whatever else that file holds. Read passes the bytes from ReadFile, capped at
 * kMaxRegSettingsBytes, to ReadRegSettings, which parses the whole document and gathers the values
 * of every copy of the key. Write reads the file again, checks whether it parses, builds the new
 * text with WriteRegSettings and replaces the file through AtomicWriteFile. A file that is too
 * large or does not parse is kDamaged on read; on write it is copied aside and replaced by a new
 * document. Only the path and the key persist between calls.
 */
#include "platform/regfile/reg_file_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/regfile/reg_file.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char kTooLarge[] = "larger than 64 KiB";

bool IsKey(const RegSection& section, std::string_view key) {
    return RegNamesEqual(section.key, key);
}

// Tries dword first, then string: dword:0000000a gives kNumber 10, "abc" gives kString, and
// anything else, such as hex: data, gives kOther with neither number nor text set.
SettingValue ValueOf(const RegEntry& entry, const std::string& origin) {
    SettingValue value;
    value.name = entry.name;
    value.origin = origin;
    value.line = entry.line;
    if (ParseRegDwordData(entry.data, &value.number)) {
        value.type = SettingType::kNumber;
    } else if (ParseRegStringData(entry.data, &value.text)) {
        value.type = SettingType::kString;
    } else {
        value.type = SettingType::kOther;
    }
    return value;
}

bool IsWritten(std::string_view name, const SettingsValues& values) {
    return values.Find(name) != nullptr;
}

enum class FileStatus { kOk, kMissing, kTooLarge, kFailed };

// Reads at most kMaxRegSettingsBytes; a longer file is reported as such, not read whole.
FileStatus ReadFile(const std::string& path, std::string* bytes, std::string* why) {
    // An empty path means there is no place for the file, so it reads as missing rather than
    // failed.
    if (path.empty()) return FileStatus::kMissing;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before the error code, so a path that does not exist is kMissing rather than kFailed.
    if (status.type() == fs::file_type::not_found) return FileStatus::kMissing;
    if (ec) {
        *why = ec.message();
        return FileStatus::kFailed;
    }
    if (status.type() != fs::file_type::regular) {
        *why = "not a regular file";
        return FileStatus::kFailed;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // The file can vanish between the status check and the open; that still counts as missing.
        if (errno == ENOENT) return FileStatus::kMissing;
        *why = std::strerror(errno);
        return FileStatus::kFailed;
    }
    // One byte more than the limit is requested, so an oversized file shows without being read
    // whole: a 70000-byte file gives got = 65537, which is more than 65536, so the result is
    // kTooLarge.
    bytes->resize(kMaxRegSettingsBytes + 1);
    const size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
    const bool failed = std::ferror(file) != 0;
    if (failed) *why = std::strerror(errno);
    std::fclose(file);
    if (failed) return FileStatus::kFailed;
    bytes->resize(got);
    return got > kMaxRegSettingsBytes ? FileStatus::kTooLarge : FileStatus::kOk;
}

// Writing over a damaged file would lose whatever the user had in it, so a copy stays beside.
void KeepDamagedCopy(const std::string& path, std::vector<SettingsNotice>* notices) {
    // With overwrite_existing only the latest damaged file is kept; a failed copy only adds a
    // notice and does not stop the write.
    const std::string copy = path + ".damaged";
    std::error_code ec;
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
    if (ec && notices) {
        notices->push_back(
            {path, 0,
             "cannot keep a copy of the damaged settings file as " + copy + ": " + ec.message()});
    }
}

}  // namespace

SettingsRead ReadRegSettings(std::string_view bytes, const std::string& origin,
                             std::string_view key, SettingsValues* values) {
    values->values.clear();
    SettingsRead result;
    result.origin = origin;
    // Bytes handed in directly meet the same limit that ReadFile applies to a file on disk.
    if (bytes.size() > kMaxRegSettingsBytes) {
        result.state = SettingsState::kDamaged;
        result.reason = kTooLarge;
        return result;
    }
    RegDocument document;
    RegParseError error;
    if (!ParseRegDocument(bytes, &document, &error)) {
        result.state = SettingsState::kDamaged;
        result.reason = error.reason;
        result.line = error.line;
        return result;
    }
    std::vector<SettingValue>& found = values->values;
    for (const RegSection& section : document.sections) {
        if (!IsKey(section, key)) continue;
        for (const RegEntry& entry : section.entries) {
            if (!entry.isValue) continue;
            // Names match without regard to ASCII case. "A"=dword:1 followed by "a"=dword:2 leaves
            // one value named "a" at A's position, and a later "A"=- removes it.
            size_t i = 0;
            while (i < found.size() && !RegNamesEqual(found[i].name, entry.name)) ++i;
            if (entry.data == "-") {
                if (i < found.size()) found.erase(found.begin() + static_cast<ptrdiff_t>(i));
            } else if (i < found.size()) {
                found[i] = ValueOf(entry, origin);
            } else {
                found.push_back(ValueOf(entry, origin));
            }
        }
    }
    result.state = SettingsState::kLoaded;
    return result;
}

std::string WriteRegSettings(std::string_view existing, std::string_view key,
                             const SettingsValues& values) {
    RegDocument document;
    if (!ParseRegDocument(existing, &document, nullptr)) document = {};

    std::vector<RegSection> sections;
    std::vector<RegEntry> kept;
    // max_size() marks that no copy of the key has been met yet; after the first one, ours is the
    // index of the empty section standing in its place.
    size_t ours = sections.max_size();
    for (RegSection& section : document.sections) {
        if (!IsKey(section, key)) {
            sections.push_back(std::move(section));
            continue;
        }
        // Only the first copy of the key gets a place; the entries of later copies go into kept,
        // and those copies are dropped.
        if (ours == sections.max_size()) {
            ours = sections.size();
            sections.emplace_back();
        }
        for (RegEntry& entry : section.entries) {
            // Comments and values of other names stay in file order; values named in `values` are
            // dropped, because they are written anew below.
            if (!entry.isValue || !IsWritten(entry.name, values)) kept.push_back(std::move(entry));
        }
    }
    // When the file has no copy of the key, its section goes at the end.
    if (ours == sections.max_size()) {
        ours = sections.size();
        sections.emplace_back();
    }

    RegSection& section = sections[ours];
    section.key = key;
    section.header = "[" + std::string(key) + "]";
    // Written values come first, in the order `values` holds them, then everything kept from every
    // copy of the key.
    section.entries.clear();
    for (const SettingValue& value : values.values) {
        switch (value.type) {
            case SettingType::kNumber:
                section.entries.push_back(MakeRegValue(value.name, RegDwordData(value.number)));
                break;
            case SettingType::kString:
                section.entries.push_back(MakeRegValue(value.name, RegStringData(value.text)));
                break;
            case SettingType::kOther:
                break;  // nothing to write it as
        }
    }
    for (RegEntry& entry : kept) section.entries.push_back(std::move(entry));

    // Only the sections are replaced; the preamble comments are written back as parsed.
    document.sections = std::move(sections);
    return FormatRegDocument(document);
}

RegFileSettingsStore::RegFileSettingsStore(std::string path, std::string key)
    : path_(std::move(path)), key_(std::move(key)) {}

SettingsRead RegFileSettingsStore::Read(SettingsValues* values) {
    // Cleared first, so a missing, unreadable or oversized file leaves no values behind.
    values->values.clear();
    std::string bytes;
    SettingsRead result;
    result.origin = path_;
    // ReadFile writes its failure reason straight into result.reason; for a file that is too large
    // the fixed text is set instead.
    switch (ReadFile(path_, &bytes, &result.reason)) {
        case FileStatus::kOk:
            return ReadRegSettings(bytes, path_, key_, values);
        case FileStatus::kMissing:
            result.state = SettingsState::kNone;
            break;
        case FileStatus::kTooLarge:
            result.state = SettingsState::kDamaged;
            result.reason = kTooLarge;
            break;
        case FileStatus::kFailed:
            result.state = SettingsState::kUnreadable;
            break;
    }
    return result;
}

bool RegFileSettingsStore::Write(const SettingsValues& values, std::string* error,
                                 std::vector<SettingsNotice>* notices) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path_.empty()) {
        return fail("no folder for the settings: neither XDG_CONFIG_HOME nor HOME is set");
    }

    std::string bytes;
    std::string why;
    bool damaged = false;
    // The file is read again at each write, so changes made on disk since the last read are merged
    // rather than lost.
    switch (ReadFile(path_, &bytes, &why)) {
        case FileStatus::kOk: {
            RegDocument document;
            damaged = !ParseRegDocument(bytes, &document, nullptr);
            break;
        }
        case FileStatus::kMissing:
            break;
        case FileStatus::kTooLarge:
            damaged = true;
            break;
        // An unreadable file stays in place, because its contents could not be carried into the
        // new text.
        case FileStatus::kFailed:
            return fail("cannot read " + path_ + " (" + why + "), so it is not replaced");
    }

    // A damaged file is not merged: the empty text gives a document holding only the key.
    const std::string text = WriteRegSettings(damaged ? std::string_view() : bytes, key_, values);
    // The limit is checked on the new text, so a write never makes a file that a later read would
    // call damaged.
    if (text.size() > kMaxRegSettingsBytes) {
        return fail(path_ + " would grow beyond 64 KiB, so it is not replaced");
    }
    const fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return fail("cannot create the folder " + folder.string() + ": " + ec.message());
    }
    // The copy is taken before the atomic write replaces the damaged file.
    if (damaged) KeepDamagedCopy(path_, notices);
    if (!AtomicWriteFile(path_, text, &why)) return fail(why);
    return true;
}

}  // namespace orv::platform
