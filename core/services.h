// What the engine takes from outside it, in one table: the services only the program (or a tool,
// or a test) can provide, because they need the operating system or decide how the program talks
// to its user. The engine calls through the table and never fills it; the program installs it
// once at start-up (app/platform_services.h), before anything is loaded.
//
// Every entry may be null; the engine then does without, as said at each entry. The types the
// entries trade in belong to the layers that use them and are only named here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct ConfinedJob;     // resources/confined_job.h
struct ConfinedResult;  // resources/confined_job.h
struct FileStamp;       // resources/file_stamp.h
struct Report;          // core/diagnostics.h
class MemFile;          // resources/memfile.h
struct DecodedImage;    // resources/jpeg_decoder.h

struct Services {
    // Stamps a file so that a change to it is noticed (resources/file_stamp.h); false when `path`
    // is not a regular file that can be examined. Null: the portable stamp, size and time only.
    bool (*stampFile)(const std::string& path, FileStamp* stamp) = nullptr;

    // Runs work that must not run in the program's own process, in a confined one, and says how
    // it went (resources/confined_job.h). Null: such work is refused, so compressed archive
    // entries cannot be read.
    ConfinedResult (*runConfined)(const ConfinedJob& job) = nullptr;

    // Takes everything the engine tells a person: warnings that are echoed, alerts, errors and
    // notices (core/diagnostics.h). Null: each report's line goes to stderr.
    void (*report)(const Report& report) = nullptr;

    // Decodes a whole JPEG file to RGB (resources/jpeg_decoder.h), for platforms whose own
    // decoder stands in for the library's; on failure it says why in `why`. Null: the decoder
    // built into this build, and where there is none JPEG entries are refused with a warning.
    bool (*decodeJpeg)(const MemFile& file, DecodedImage& image, std::string* why) = nullptr;

    // Reads a PNG file as 8-bit RGB (resources/png_file.h ReadPng: rows from the top down,
    // alpha dropped over black), for builds without libpng whose platform can read PNG files;
    // false with the reason in `error`. Null: ReadPng of such a build refuses every file.
    bool (*readPng)(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb,
                    std::string* error) = nullptr;

    // Called after each loaded texture and each loaded scene object, so that a loading screen
    // can be shown (core/progress.h). Null: nothing is shown.
    void (*loadProgress)() = nullptr;
};

// The table in force; all entries null until one is installed.
const Services& EngineServices();

// Puts `services` in force and returns the table it replaces.
Services InstallServices(const Services& services);

// Puts a table in force for as long as it lives, then puts back the one before: for tests and
// tools that need some entries for a while.
class ScopedServices {
  public:
    explicit ScopedServices(const Services& services) : previous_(InstallServices(services)) {}
    ~ScopedServices() { InstallServices(previous_); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

  private:
    Services previous_;
};

}  // namespace orv
