/*
 * Reads an object description file line by line from the one shared MemFile. Each line is
 * classified: an object type line hands reading to its kind's parser through a ParseContext,
 * provided ObjectCount still allows one more object, or else the object's block is skipped.
 * "geometry" lines load the current mesh geometry, and "ENDWORLD" or the end of the data stops the
 * read. ReadOpenObjectFile closes the shared file when it finishes, and LoadObjectFile closes it
 * before reopening.
 */
#include "scene/object_reader.h"

#include <cstdio>

#include "core/diagnostics.h"
#include "core/progress.h"
#include "objects/block_reader.h"
#include "objects/object_kinds.h"
#include "objects/parsers.h"
#include "resources/load_limits.h"

namespace orv {
namespace {

// Mesh entry names in "geometry" lines hold at most 31 characters.
constexpr size_t kGeometryNameSize = 32;

void ReadGeometryLine(const BlockReader& reader, SceneResources& resources, const char* line) {
    char word[kLineBufferSize];
    if (std::sscanf(line, "geometry %127s", word) == 1) {
        char name[kGeometryNameSize];
        reader.CopyName(name, sizeof name, word, "geometry name");
        resources.LoadCurrentGeometry(name);
    } else {
        reader.Warn("\"geometry\" line names no mesh entry");
    }
}

// Whether one more object may be read: a file and a scene hold at most so many (LoadLimits).
// The first object refused in a file is reported at its line; the rest of the file is still
// read, for its "ENDWORLD", but adds nothing.
class ObjectCount {
public:
    ObjectCount(const BlockReader& reader, const ObjectStore& store)
        : reader_(reader), store_(store), limits_(LimitsInForce()) {}

    // The per-file count grows only when an object is allowed. When both limits are hit at once,
    // the per-file message is the one given.
    bool Allows() {
        if (in_file_ < limits_.objectsPerFile && store_.size() < limits_.objectsPerScene) {
            ++in_file_;
            return true;
        }
        if (!reported_) {
            reported_ = true;
            // If this file is still under its own limit, the refusal must come from the scene
            // limit, so that message is given instead.
            if (in_file_ == limits_.objectsPerFile) {
                reader_.Warn("the file already has %u objects, the most one file may have; this "
                             "and later objects of the file are skipped",
                             limits_.objectsPerFile);
            } else {
                reader_.Warn("the scene already has %zu objects, the most one scene may have; "
                             "this and later objects are skipped",
                             store_.size());
            }
        }
        return false;
    }

private:
    const BlockReader& reader_;
    const ObjectStore& store_;
    const LoadLimits& limits_;
    // Counts only the objects this file was allowed; refused ones are not added.
    uint32_t in_file_ = 0;
    bool reported_ = false;
};

// Reads past an object's block without making anything of it.
void SkipBlock(BlockReader& reader) {
    // Both callbacks ignore their input, so the block's lines are consumed without effect.
    reader.ReadBlock([](const char*) {}, [](char*) {});
}

}  // namespace

LineClass ClassifyLine(const char* line) {
    if (const ObjectKindInfo* kind = MatchObjectKind(line)) return {LineTag::kObject, kind};
    static const struct {
        const char* prefix;
        LineTag tag;
    } own_lines[] = {
        {"ENDWORLD", LineTag::kEndWorld},
        {"geometry", LineTag::kGeometry},
        {"dir", LineTag::kDir},
    };
    for (const auto& entry : own_lines) {
        if (StartsWith(line, entry.prefix)) return {entry.tag, nullptr};
    }
    // Anything else is kNone with no kind.
    return {};
}

MemFile& SharedObjectFile() {
    // A function-local static: one file, created on first call, which the reader and every parser
    // read through.
    static MemFile file;
    return file;
}

void LoadObjectFile(const ObjectLoad& load, ObjectList& target, const char* entry) {
    MemFile& file = SharedObjectFile();
    // Closing first keeps an earlier file's content from being read if the open fails; the failure
    // is only warned about and reading still goes ahead.
    file.Close();
    if (!file.Open(entry)) {
        Warn(entry, 0, "object description file is missing or unreadable");
    }
    ReadOpenObjectFile(load, target);
}

void ReadOpenObjectFile(const ObjectLoad& load, ObjectList& target) {
    MemFile& file = SharedObjectFile();
    BlockReader reader(file);
    ObjectFileState state;
    ParseContext context{reader, state, target, load.store, load.resources, load.viewHeight,
                         load.names};
    ObjectCount count(reader, load.store);
    char line[kLineBufferSize];
    for (;;) {
        // The end flag is taken before the line is handled, so the last line of the data is still
        // classified and acted on.
        const bool ended = file.ReadLine(line);
        const LineClass what = ClassifyLine(line);
        if (what.tag == LineTag::kEndWorld) break;
        if (what.tag == LineTag::kObject) {
            if (count.Allows()) {
                // The parser reads the object's block from the shared file through the context's
                // reader.
                what.kind->parse(context);
                ReportLoadProgress();
            } else {
                SkipBlock(reader);
            }
        } else if (what.tag == LineTag::kGeometry) {
            ReadGeometryLine(reader, load.resources, line);
            ReportLoadProgress();
        }
        if (file.AtEnd() || AtEndOfData(ended, line)) {
            // Only a non-empty file is warned about, so a missing file gets just the warning from
            // its open.
            if (file.size() > 0) Warn(file.name(), 0, "data ends before \"ENDWORLD\"");
            break;
        }
    }
    // Closing leaves the shared file empty for the next load.
    file.Close();
}

}  // namespace orv
