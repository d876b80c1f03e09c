#include "scene/world.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/diagnostics.h"
#include "objects/block_reader.h"
#include "resources/load_limits.h"
#include "resources/memfile.h"

namespace orv {
namespace {

const ObjectList& EmptyList() {
    static const ObjectList empty;
    return empty;
}

// Scans "KEYWORD %s" into a fixed field; warns when the word is missing or too long.
void ScanWord(const MemFile& file, const char* line, const char* format, char* field,
              size_t size, const char* what) {
    char word[kLineBufferSize];
    if (std::sscanf(line, format, word) != 1) {
        Warn(file.name(), file.line_number(), "%s line has no name", what);
        return;
    }
    if (std::strlen(word) >= size) {
        Warn(file.name(), file.line_number(), "%s \"%s\" is longer than %zu characters; cut to fit",
             what, word, size - 1);
    }
    std::snprintf(field, size, "%s", word);
}

// Scans the entry named on a "firstpass", "postpass" or "objects" line.
bool ScanEntry(const MemFile& file, const char* line, const char* format, char* entry) {
    if (std::sscanf(line, format, entry) == 1) return true;
    Warn(file.name(), file.line_number(), "line names no object description file");
    return false;
}

// Reads a line; false (with a warning) once the data has run out.
bool NextLine(MemFile& file, char* line, const char* expected) {
    if (AtEndOfData(file.ReadLine(line), line)) {
        if (file.size() > 0)
            Warn(file.name(), file.line_number(), "data ends before %s", expected);
        return false;
    }
    return true;
}

// How a list of records is written: "KEYWORD NAME" opens a record, a line starting with "end"
// closes it, and a line starting with the terminator ends the list.
struct ListFormat {
    const char* keyword;     // "env"
    const char* nameFormat;  // "env %127s"
    const char* nameWhat;    // "environment name", for warnings
    const char* terminator;  // "ENV_END"
    const char* blockEnd;    // "the environment's \"end\" line", for warnings
    const char* records;     // "environments", for warnings
};

// Reads the records of a list. Between blocks only the keyword and the terminator mean
// anything. Every block line after the header, the closing one included, goes to
// `on_line(record, line)`; `on_close(record, header_line)` takes each record once its block has
// closed or the data ran out inside it. Stops at the terminator, the end of the data, or (with a
// warning) at a record beyond the `most` a list may have.
template <class Record, class OnLine, class OnClose>
void ReadRecords(MemFile& file, const ListFormat& format, uint32_t most, OnLine on_line,
                 OnClose on_close) {
    char line[kLineBufferSize];
    char terminator_text[kLineBufferSize];
    std::snprintf(terminator_text, sizeof terminator_text, "\"%s\"", format.terminator);
    uint32_t records = 0;
    for (;;) {
        if (!NextLine(file, line, terminator_text)) return;
        if (StartsWith(line, format.terminator)) return;
        if (!StartsWith(line, format.keyword)) continue;
        if (records == most) {
            Warn(file.name(), file.line_number(),
                 "more than %u %s, the most a scene may have; this one and the rest of the list "
                 "are not read",
                 most, format.records);
            return;
        }
        ++records;

        auto record = std::make_unique<Record>();
        ScanWord(file, line, format.nameFormat, record->name, sizeof record->name, format.nameWhat);
        const int header_line = file.line_number();
        bool complete = true;
        while (!StartsWith(line, "end")) {
            if (!NextLine(file, line, format.blockEnd)) {
                complete = false;
                break;
            }
            on_line(*record, line);
        }
        on_close(std::move(record), header_line);
        if (!complete) return;
    }
}

// An "env" line of a world: the world takes that environment's pass lists, or empty ones (with
// a warning) when no environment has the name.
void ReadWorldEnv(World& world, const EnvironmentList& environments, const MemFile& file,
                  const char* line) {
    char env_name[kWorldNameSize] = {};
    ScanWord(file, line, "env %127s", env_name, sizeof env_name, "environment name");
    std::memcpy(world.envName, env_name, sizeof env_name);
    if (const Environment* env = FindEnvironment(environments, env_name)) {
        world.objectsBefore = &env->objectsBefore;
        world.objectsAfter = &env->objectsAfter;
    } else {
        Warn(file.name(), file.line_number(),
             "unknown environment \"%s\"; the world gets no first-pass or post-pass objects",
             env_name);
        world.objectsBefore = &EmptyList();
        world.objectsAfter = &EmptyList();
    }
}

}  // namespace

World::World() : objectsBefore(&EmptyList()), objectsAfter(&EmptyList()) {}

void LoadEnvironments(EnvironmentList& environments, const ObjectLoad& load, const char* entry) {
    MemFile file;
    if (!file.Open(entry)) Warn(entry, 0, "environment list is missing or unreadable");
    ReadEnvironments(environments, load, file);
}

void ReadEnvironments(EnvironmentList& environments, const ObjectLoad& load, MemFile& file) {
    static const ListFormat kFormat = {"env", "env %127s", "environment name", "ENV_END",
                                       "the environment's \"end\" line", "environments"};
    char object_entry[kLineBufferSize];
    ReadRecords<Environment>(
        file, kFormat, LimitsInForce().environments,
        [&](Environment& env, const char* line) {
            if (StartsWith(line, "firstpass") &&
                ScanEntry(file, line, "firstpass %127s", object_entry))
                LoadObjectFile(load, env.objectsBefore, object_entry);
            if (StartsWith(line, "postpass") &&
                ScanEntry(file, line, "postpass %127s", object_entry))
                LoadObjectFile(load, env.objectsAfter, object_entry);
        },
        [&](std::unique_ptr<Environment> env, int) { environments.push_back(std::move(env)); });
}

void LoadWorlds(WorldList& worlds, const EnvironmentList& environments, const ObjectLoad& load,
                const char* entry) {
    MemFile file;
    if (!file.Open(entry)) Warn(entry, 0, "world list is missing or unreadable");
    ReadWorlds(worlds, environments, load, file);
}

void ReadWorlds(WorldList& worlds, const EnvironmentList& environments, const ObjectLoad& load,
                MemFile& file) {
    static const ListFormat kFormat = {"world", "world %127s", "world name", "WORLD_END",
                                       "the world's \"end\" line", "worlds"};
    char object_entry[kLineBufferSize];
    bool has_env = false;
    ReadRecords<World>(
        file, kFormat, LimitsInForce().worlds,
        [&](World& world, const char* line) {
            if (StartsWith(line, "env")) {
                ReadWorldEnv(world, environments, file, line);
                has_env = true;
            }
            if (StartsWith(line, "objects") && ScanEntry(file, line, "objects %127s", object_entry))
                LoadObjectFile(load, world.objects, object_entry);
            if (StartsWith(line, "system")) world.system = true;
            if (StartsWith(line, "scenedir"))
                ScanWord(file, line, "scenedir %127s", world.scenedir, sizeof world.scenedir,
                         "scene directory");
        },
        [&](std::unique_ptr<World> world, int header_line) {
            if (!has_env) {
                Warn(file.name(), header_line,
                     "world \"%s\" has no \"env\" line; it gets no first-pass or post-pass "
                     "objects",
                     world->name);
            }
            has_env = false;
            worlds.push_back(std::move(world));
        });
}

Environment* FindEnvironment(const EnvironmentList& environments, const char* name) {
    for (const auto& env : environments) {
        if (std::strcmp(env->name, name) == 0) return env.get();
    }
    return nullptr;
}

World* FindWorld(const WorldList& worlds, const char* name) {
    for (const auto& world : worlds) {
        if (std::strcmp(world->name, name) == 0) return world.get();
    }
    return nullptr;
}

}  // namespace orv
