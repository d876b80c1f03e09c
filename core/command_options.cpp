/*
 * Parses argument words against an option table and builds the table's entries. ParseOptions finds
 * each word's Option by exact name, gives it the next word when the option names a value, and
 * stops at the first failure with `problem` set. OptionHelp pads each name-and-value column to the
 * widest one. The entry builders wrap ParseUnsigned or ParseDouble in a take function that checks
 * the range and writes through a captured reference, so the referenced variable must outlive every
 * call of take.
 */
#include "core/command_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orv::cli {

bool ParseOptions(const OptionTable& table, int count, char* const* args, std::string* problem) {
    return ParseOptions(table, count, args, problem, nullptr);
}

bool ParseOptions(const OptionTable& table, int count, char* const* args, std::string* problem,
                  std::vector<std::string>* rest) {
    for (int i = 0; i < count; ++i) {
        // When rest is given, any word not starting with "--" goes there. Without rest, such a
        // word is looked up like an option and fails as unknown.
        if (rest && std::strncmp(args[i], "--", 2) != 0) {
            rest->push_back(args[i]);
            continue;
        }
        const Option* option = nullptr;
        for (const Option& candidate : table) {
            // There is no break, so when names are duplicated the last matching entry wins.
            if (std::strcmp(candidate.name, args[i]) == 0) option = &candidate;
        }
        if (!option) {
            *problem = std::string("unknown option '") + args[i] + "'";
            return false;
        }
        const char* value = nullptr;
        if (option->value) {
            // The value is always the next word, even one beginning with "--", and i moves past it
            // so it is not parsed again: "--seed --x" gives --seed the value "--x".
            value = i + 1 < count ? args[++i] : nullptr;
            if (!value) {
                *problem = std::string("bad or missing value for ") + option->name;
                return false;
            }
        }
        // A flag's take gets null. A rejected value gives the same message as a missing one.
        if (!option->take(value)) {
            *problem = std::string("bad or missing value for ") + option->name;
            return false;
        }
    }
    return true;
}

std::string OptionHelp(const OptionTable& table) {
    size_t width = 0;
    for (const Option& o : table) {
        // For example, "--seed" with value "S" needs 6 + 1 + 1 = 8 columns.
        width = std::max(width, std::strlen(o.name) + (o.value ? 1 + std::strlen(o.value) : 0));
    }
    std::string text;
    for (const Option& o : table) {
        std::string left = o.name;
        if (o.value) left += std::string(" ") + o.value;
        left.resize(width, ' ');
        text += "  " + left + "  " + o.help + "\n";
    }
    return text;
}

bool ParseUnsigned(const char* text, uint64_t max, uint64_t& out) {
    // The sign is refused here because strtoull accepts one and turns "-1" into the largest value.
    if (!text || !*text || *text == '-' || *text == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // errno catches overflow, *end catches trailing text such as "12x", and max caps the range. On
    // failure out is left untouched.
    if (errno != 0 || *end != '\0' || v > max) return false;
    out = v;
    return true;
}

bool ParseDouble(const char* text, double& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // This refuses trailing text, results strtod reports as out of range, and "inf" or "nan",
    // which strtod accepts.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

Option Flag(const char* name, const char* help, bool& out) {
    // The assignment yields true, so take always succeeds and ignores its null value.
    return {name, nullptr, help, [&out](const char*) { return out = true; }};
}

Option Text(const char* name, const char* value, const char* help, std::string& out) {
    return {name, value, help, [&out](const char* v) {
                out = v;
                return true;
            }};
}

namespace {

// A whole number from `min` to `max` into `out`, of whichever unsigned type it is.
template <typename T>
Option UnsignedInto(const char* name, const char* value, const char* help, T min, T max, T& out) {
    return {name, value, help, [&out, min, max](const char* v) {
                uint64_t n = 0;
                // max bounds the parse and min is checked afterwards, so a value below min fails
                // just like bad text.
                if (!ParseUnsigned(v, max, n) || n < min) return false;
                out = static_cast<T>(n);
                return true;
            }};
}

}  // namespace

Option Unsigned(const char* name, const char* value, const char* help, uint64_t min, uint64_t max,
                uint64_t& out) {
    return UnsignedInto(name, value, help, min, max, out);
}

Option Unsigned32(const char* name, const char* value, const char* help, uint32_t min, uint32_t max,
                  uint32_t& out) {
    return UnsignedInto(name, value, help, min, max, out);
}

Option Seconds(const char* name, const char* value, const char* help, double max, double& out) {
    return {name, value, help, [&out, max](const char* v) {
                double d = 0.0;
                // Negative numbers pass ParseDouble and are refused here, so the accepted range is
                // 0 to max.
                if (!ParseDouble(v, d) || d < 0.0 || d > max) return false;
                out = d;
                return true;
            }};
}

}  // namespace orv::cli
