/*
 * Keeps the active LoadBudget in a global pointer that ScopedLoadBudget sets and restores, so
 * nested scopes stack. The Take methods count against that budget and refuse what does not fit.
 */
#include "resources/load_limits.h"

namespace orv {
namespace {

LoadBudget* g_active = nullptr;

}  // namespace

const LoadLimits& LimitsInForce() {
    static const LoadLimits defaults;
    return g_active ? g_active->limits() : defaults;
}

bool LoadBudget::TakeEntryRead(bool* report) {
    *report = false;
    if (entry_reads_ < limits_.entryReads) {
        ++entry_reads_;
        return true;
    }
    *report = !reads_refused_;
    reads_refused_ = true;
    return false;
}

void LoadBudget::TakeEntryBytes(uint64_t bytes) {
    // Saturates instead of overshooting. For example, with a limit of 1000 and 900 used, taking
    // 300 records 1000, not 1200, so EntryBytesLeft never wraps below zero.
    entry_bytes_ = bytes > EntryBytesLeft() ? limits_.entryBytes : entry_bytes_ + bytes;
}

bool LoadBudget::TakeTexels(uint64_t texels) {
    if (texels > TexelsLeft()) return false;
    texels_ += texels;
    return true;
}

bool LoadBudget::TakeTriangles(uint64_t triangles) {
    if (triangles > TrianglesLeft()) return false;
    triangles_ += triangles;
    return true;
}

LoadBudget* ActiveLoadBudget() { return g_active; }

ScopedLoadBudget::ScopedLoadBudget(const LoadLimits& limits)
    : budget_(limits), previous_(g_active) {
    g_active = &budget_;
}

ScopedLoadBudget::~ScopedLoadBudget() { g_active = previous_; }

}  // namespace orv
