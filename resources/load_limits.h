// Bounds on what one scene load may take from its archive. Every data.sdd is untrusted: a forged
// one could name a large entry thousands of times, list millions of textures or objects, or ask
// for pictures and meshes that would fill the machine's memory. Each limit below stops that with
// a warning naming the entry (and line) where it was reached; what came before stays loaded, and
// loading goes on with whatever still fits. The figures are far above any real scene (the demo
// scene's own figures are given with each) and are listed in the README.
//
// Some limits are counted by what they bound (the texture library, the world list, the object
// store of a scene); the others by a LoadBudget that is active while a scene loads.
#pragma once

#include <cstdint>

namespace orv {

struct LoadLimits {
    // Entry reads while one scene loads, the missing and refused ones included (demo: 39). A
    // list that names entries over and over stops here.
    uint32_t entryReads = 20000;
    // Bytes of all entries read while one scene loads (demo: 2.65 MB). Entries are read one at a
    // time and released after use, so this bounds the loading time rather than the memory; one
    // entry is at most kMaxEntrySize (256 MiB) in any case.
    uint64_t entryBytes = 1024ull * 1024 * 1024;
    // Pictures in the texture list (demo: 26).
    uint32_t textures = 10000;
    // Texels (width x height) of all the textures of a scene (demo: 2.8 million): sixteen
    // 2048 x 2048 pictures, or one of the largest single picture (image_limits.h); at most about
    // 340 MiB of texture memory with mipmaps.
    uint64_t texels = 64ull * 1024 * 1024;
    // Triangles compiled into display lists while one scene loads (demo: 20,756, the sphere mesh
    // counting four times for its four lists). Mesa keeps about 110 bytes per listed triangle,
    // so this is about 220 MiB.
    uint64_t triangles = 2000000;
    // Objects one object description file may add (demo: at most 15), and one scene (demo: 33).
    uint32_t objectsPerFile = 10000;
    uint32_t objectsPerScene = 20000;
    // Particles of all the particle systems of a scene (demo: 92); one system may have at most
    // kMaxParticles (objects/particle_system.h).
    uint32_t particlesPerScene = 1000000;
    // Records in "env.txt" and in "worlds.txt" (demo: one each).
    uint32_t environments = 1000;
    uint32_t worlds = 1000;
};

// The limits of the scene load in progress, or the default ones when no load is active.
const LoadLimits& LimitsInForce();

// The part of a load counted as it goes: entry reads and bytes (MemFile::Open), texels (texture
// upload) and display-list triangles (geometry).
class LoadBudget {
public:
    explicit LoadBudget(const LoadLimits& limits) : limits_(limits) {}

    const LoadLimits& limits() const { return limits_; }

    // Counts one entry read; false once the reads are used up. Only the first refusal of a load
    // is to be reported (`*report` set), since a list can ask for millions more.
    bool TakeEntryRead(bool* report);
    uint32_t entryReadsUsed() const { return entry_reads_; }
    uint64_t EntryBytesLeft() const { return limits_.entryBytes - entry_bytes_; }
    uint64_t entryBytesUsed() const { return entry_bytes_; }
    void TakeEntryBytes(uint64_t bytes);

    uint64_t TexelsLeft() const { return limits_.texels - texels_; }
    uint64_t texelsUsed() const { return texels_; }
    // False, taking nothing, when the texels do not fit.
    bool TakeTexels(uint64_t texels);

    uint64_t TrianglesLeft() const { return limits_.triangles - triangles_; }
    uint64_t trianglesUsed() const { return triangles_; }
    bool TakeTriangles(uint64_t triangles);

private:
    LoadLimits limits_;
    uint32_t entry_reads_ = 0;
    bool reads_refused_ = false;
    uint64_t entry_bytes_ = 0;
    uint64_t texels_ = 0;
    uint64_t triangles_ = 0;
};

// The budget of the scene load in progress; null when none is.
LoadBudget* ActiveLoadBudget();

// Makes a new budget with `limits` the active one for its lifetime (the previous one, if any,
// comes back after). A scene load opens one; tests open one with small limits.
class ScopedLoadBudget {
public:
    explicit ScopedLoadBudget(const LoadLimits& limits = LoadLimits{});
    ~ScopedLoadBudget();
    ScopedLoadBudget(const ScopedLoadBudget&) = delete;
    ScopedLoadBudget& operator=(const ScopedLoadBudget&) = delete;

    LoadBudget& budget() { return budget_; }

private:
    LoadBudget budget_;
    LoadBudget* previous_;
};

}  // namespace orv
