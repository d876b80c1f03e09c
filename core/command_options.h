// Command-line options of the programs (the saver and the scene-author tools), described by one
// table each: the table parses the arguments and writes the usage lines, so the two never
// disagree. Values are parsed strictly: the whole word must be a number in range.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::cli {

struct Option {
    const char* name;   // "--seed"
    const char* value;  // the value's name in the usage text ("S"); null for a flag
    const char* help;   // one line
    // Takes the value (null for a flag); false when it is not acceptable.
    std::function<bool(const char* value)> take;
};
using OptionTable = std::vector<Option>;

// Parses args[0 .. count) against `table`. False with `problem` set on the first unknown
// argument ("unknown option '--x'") or bad or missing value ("bad or missing value for --seed").
bool ParseOptions(const OptionTable& table, int count, char* const* args, std::string* problem);
// The same, but words that do not begin with "--" (and are not an option's value) are not
// options: they are passed over to `rest`, in order.
bool ParseOptions(const OptionTable& table, int count, char* const* args, std::string* problem,
                  std::vector<std::string>* rest);

// One aligned line per option: "  --seed S      help".
std::string OptionHelp(const OptionTable& table);

// The whole word is a decimal number from 0 to `max`.
bool ParseUnsigned(const char* text, uint64_t max, uint64_t& out);
// The whole word is a finite number.
bool ParseDouble(const char* text, double& out);

// Table entries for the common kinds of value.
Option Flag(const char* name, const char* help, bool& out);
Option Text(const char* name, const char* value, const char* help, std::string& out);
Option Unsigned(const char* name, const char* value, const char* help, uint64_t min, uint64_t max,
                uint64_t& out);
Option Unsigned32(const char* name, const char* value, const char* help, uint32_t min, uint32_t max,
                  uint32_t& out);
Option Seconds(const char* name, const char* value, const char* help, double max, double& out);

}  // namespace orv::cli
