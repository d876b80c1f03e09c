/*
 * Wraps sscanf for keyword lines of object blocks: each scanner reads into local copies, checks
 * the conversion count and, for numbers, that every value is finite, and only then writes the
 * caller's field. Every failure warns through the context's reader, naming the keyword cut from
 * the front of the format. ScanTexture and ScanParent build on ScanWord, and ScanParent resolves
 * names through FindParent.
 */
#include "objects/arg_scan.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orv {

bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

void WarnUnscanned(const ParseContext& ctx, const char* format) {
    // The keyword is everything before the first space: for "size %f" the length is 4 and the
    // warning quotes size.
    const size_t keyword_length = std::strcspn(format, " ");
    ctx.reader.Warn("\"%.*s\" line: its arguments do not read; line ignored",
                    static_cast<int>(keyword_length), format);
}

bool ScanFloat(const ParseContext& ctx, const char* line, const char* format, float& value) {
    float read = value;
    // sscanf returns EOF when nothing follows the keyword, which also fails the count test; %f
    // accepts inf and nan, so the finiteness check rejects those.
    if (std::sscanf(line, format, &read) != 1 || !AllFinite(&read, 1)) {
        WarnUnscanned(ctx, format);
        return false;
    }
    value = read;
    return true;
}

bool ScanVector(const ParseContext& ctx, const char* line, const char* format, Vec3& value) {
    float read[3] = {value.x, value.y, value.z};
    if (std::sscanf(line, format, &read[0], &read[1], &read[2]) != 3 || !AllFinite(read, 3)) {
        WarnUnscanned(ctx, format);
        return false;
    }
    value = Vec3(read[0], read[1], read[2]);
    return true;
}

bool ScanWord(const ParseContext& ctx, const char* line, const char* format, char* word) {
    if (std::sscanf(line, format, word) != 1) {
        const size_t keyword_length = std::strcspn(format, " ");
        ctx.reader.Warn("\"%.*s\" line names nothing; ignored", static_cast<int>(keyword_length),
                        format);
        return false;
    }
    return true;
}

bool ScanTexture(const ParseContext& ctx, SceneObject& object, const char* line,
                 const char* format) {
    char path[kLineBufferSize];
    if (!ScanWord(ctx, line, format, path)) return false;
    object.SetTexture(ctx.resources, path);
    object.textured = true;
    return true;
}

int ScanKeyword(const ParseContext& ctx, const char* line, const char* keyword, int expected,
                const char* format, ...) {
    va_list args;
    va_start(args, format);
    int read = std::vsscanf(line, format, args);
    va_end(args);
    // vsscanf returns EOF when input ends before the first conversion; clamping to 0 keeps the
    // count usable in the warning and for callers testing n >= 1.
    if (read < 0) read = 0;
    if (read < expected) {
        ctx.reader.Warn("\"%s\" line: %d of %d values read; the rest keep their values", keyword,
                        read, expected);
    }
    return read;
}

SceneObject* FindParent(const ParseContext& ctx, const char* word) {
    char name[kObjectNameSize];
    ctx.reader.CopyName(name, sizeof name, word, "parent name");
    // Only objects already appended to ctx.target are searched, so a parent must come before its
    // child in the file.
    SceneObject* found = ctx.names.Find(ctx.target, name);
    if (!found) {
        ctx.reader.Warn("parent \"%s\" is not an earlier object of this list; none attached", name);
    }
    return found;
}

void StoreNormalized(const ParseContext& ctx, Vec3& axis, const Vec3& v, const char* keyword) {
    const float length = Length(v);
    // NaN components give a NaN length, which fails the positive test and keeps the previous axis.
    if (length > 0.0f && std::isfinite(length)) {
        axis = v / length;
    } else {
        ctx.reader.Warn("\"%s\" vector has no direction; kept the previous one", keyword);
    }
}

bool ScanParent(const ParseContext& ctx, const char* line, SceneObject*& found) {
    char word[kLineBufferSize];
    // %127s takes at most 127 characters plus the terminator.
    if (!ScanWord(ctx, line, "parent %127s", word)) return false;
    found = FindParent(ctx, word);
    return true;
}

}  // namespace orv
