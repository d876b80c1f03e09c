/*
 * Holds one archive entry in a malloc'ed buffer with a read cursor that may pass the end. Open
 * extracts the entry under the active load budget, and OpenBytes copies the caller's bytes. The
 * Read family copies whatever is there and advances regardless, so callers test AtEnd instead of
 * checking each read. Close frees and resets everything, and every open calls it first.
 */
#include "resources/memfile.h"

#include <cstdlib>
#include <cstring>

#include "core/diagnostics.h"
#include "resources/archive.h"
#include "resources/load_limits.h"

namespace orv {

MemFile::~MemFile() { Close(); }

void MemFile::SetName(const char* entry_name) {
    // The name is kept even when the open fails, cut to fit, so warnings can still name the file.
    std::strncpy(name_, entry_name ? entry_name : "", sizeof name_ - 1);
    name_[sizeof name_ - 1] = '\0';
}

namespace {

// Counts the read against the load's budget; false (with a warning for the first refusal) when
// the load has read all the entries it may.
bool BudgetAllowsRead(LoadBudget* budget, const char* entry_name) {
    if (!budget) return true;
    bool report = false;
    if (budget->TakeEntryRead(&report)) return true;
    if (report) {
        Warn(entry_name, 0,
             "not read: the scene load has read %u entries, the most one load may read; later "
             "entries are not read either",
             budget->limits().entryReads);
    }
    return false;
}

}  // namespace

bool MemFile::Open(const char* entry_name) {
    Close();
    SetName(entry_name);
    // A name that would have been cut is refused, so the stored name always matches the entry
    // asked for.
    if (!entry_name || std::strlen(entry_name) >= sizeof name_) return false;
    LoadBudget* budget = ActiveLoadBudget();
    if (!BudgetAllowsRead(budget, entry_name)) return false;
    // Without a budget, extraction is bounded only by the most one entry may hold.
    const uint64_t bytes_left = budget ? budget->EntryBytesLeft() : kMaxEntrySize;
    ExtractResult r = ExtractEntry(ArchivePath(), entry_name, bytes_left);
    if (r.status != ExtractStatus::kOk) {
        std::free(r.data);
        // This is the budget warning: the entry is too big for what the load has left, but not for
        // an entry as such. For example, 100 bytes left and a 500-byte entry. Here the budget
        // cannot be null, because without one bytes_left is kMaxEntrySize and the two size tests
        // cannot both hold.
        if (r.status == ExtractStatus::kTooLarge && r.unpacked_size > bytes_left &&
            r.unpacked_size <= kMaxEntrySize) {
            Warn(entry_name, 0,
                 "not read: its %llu bytes would take the scene load past the %llu bytes of "
                 "entries one load may read (%llu read so far)",
                 static_cast<unsigned long long>(r.unpacked_size),
                 static_cast<unsigned long long>(budget->limits().entryBytes),
                 static_cast<unsigned long long>(budget->entryBytesUsed()));
        } else if (r.status != ExtractStatus::kEntryMissing &&
                   r.status != ExtractStatus::kArchiveUnreadable) {
            // A missing entry is ordinary (optional content); damage is worth a warning.
            Warn(entry_name, 0, "cannot read entry: %s", r.detail.c_str());
        }
        return false;
    }
    if (budget) budget->TakeEntryBytes(r.size);
    data_ = r.data;
    size_ = r.size;
    return true;
}

void MemFile::OpenBytes(const char* entry_name, const void* bytes, size_t size) {
    Close();
    SetName(entry_name);
    // An empty or oversized buffer leaves the file closed and empty, and so does a failed
    // allocation.
    if (size == 0 || size > kMaxEntrySize) return;
    data_ = static_cast<unsigned char*>(std::malloc(size));
    if (!data_) return;
    std::memcpy(data_, bytes, size);
    size_ = static_cast<uint32_t>(size);
}

void MemFile::Close() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    cursor_ = 0;
    line_number_ = 0;
}

void MemFile::Read(void* destination, uint32_t count) {
    if (count == 0) return;
    if (cursor_ < size_) {
        const uint32_t available = size_ - cursor_;
        std::memcpy(destination, data_ + cursor_, count < available ? count : available);
    }
    // Saturate rather than wrap, so a huge count cannot bring the cursor back into the data.
    cursor_ = count > UINT32_MAX - cursor_ ? UINT32_MAX : cursor_ + count;
}

void MemFile::ReadChecked(void* destination, uint32_t count) {
    // When AtEnd reports true, the destination is left untouched, which lets callers preset it
    // (ReadU32 presets zeros).
    if (!AtEnd()) Read(destination, count);
}

void MemFile::Seek(int32_t offset, int origin) {
    switch (origin) {
        case 0:
            cursor_ = static_cast<uint32_t>(offset);
            break;
        case 1:
            cursor_ += static_cast<uint32_t>(offset);
            break;
        case 2:
            cursor_ = size_ - static_cast<uint32_t>(offset);
            break;
        default:
            break;
    }
}

int MemFile::ReadByte() {
    unsigned char c = 0;
    Read(&c, 1);
    return AtEnd() ? 0 : c;
}

bool MemFile::ReadLine(char* line) {
    // A line is counted only when reading starts inside the data, so calls made past the end do
    // not advance the line number.
    if (cursor_ < size_) ++line_number_;
    size_t length = 0;
    int c = ReadByte();
    while (c == ' ' && !AtEnd()) c = ReadByte();
    while (c != '\n' && !AtEnd()) {
        // Carriage returns are dropped and characters past kLineBufferSize - 1 are discarded, so
        // `line` must hold kLineBufferSize bytes.
        if (c != '\r' && length < kLineBufferSize - 1) line[length++] = static_cast<char>(c);
        c = ReadByte();
    }
    line[length] = '\0';
    return !AtEnd();
}

}  // namespace orv
