/*
 * Profiles drawing as a DrawObserver. Each Draw is bracketed by glFinish, so its measured time
 * covers only that object's GPU work, and GL counts are read before and after it. EndFrame adds
 * each pass's totals to per-pass samples and books the rest of the frame's time and calls as
 * outside. Samples build up across frames for each pass and object index. Table and Json report
 * their medians, with shares taken against the median frame time. Start sets the first frame's
 * count base.
 */
#include "app/frame_profile.h"

#include <algorithm>
#include <cstdio>

#include "objects/describe.h"
#include "resources/gl_api.h"

namespace orv {
namespace {

constexpr const char* kPassNames[3] = {"first", "main", "post"};

// Taken by value so that nth_element can reorder the copy. For an even count the lower middle is
// the largest element before `middle`: {4,1,3,2} gives 3 and 2, so 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    return 0.5 * (upper + *std::max_element(values.begin(), values.begin() + middle));
}

// Field-by-field difference between two readings of the counters.
platform::GlCallCounts Minus(const platform::GlCallCounts& a, const platform::GlCallCounts& b) {
    return {a.calls - b.calls, a.listCalls - b.listCalls, a.vertices - b.vertices};
}

void AddTo(platform::GlCallCounts& sum, const platform::GlCallCounts& more) {
    sum.calls += more.calls;
    sum.listCalls += more.listCalls;
    sum.vertices += more.vertices;
}

// Object names come from the scene's files: anything but printable ASCII is shown as '?'.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Works whether char is signed or not: when it is signed, bytes above 0x7f read as
        // negative and are caught by c < 0x20.
        if (c < 0x20 || c > 0x7e) c = '?';
    }
    return out;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7e) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// snprintf truncates to the 32-byte buffer, which the formats used here stay within for ordinary
// values.
std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The fields every row shares, as JSON members (no braces).
std::string JsonFields(const FrameProfile::Row& row, bool counted) {
    std::string out =
        "\"ms\":" + Format("%.3f", row.ms) + ",\"share\":" + Format("%.4f", row.share);
    if (counted) {
        out += ",\"calls\":" + Format("%.0f", row.calls) +
               ",\"listCalls\":" + Format("%.0f", row.listCalls) +
               ",\"vertices\":" + Format("%.0f", row.vertices);
    } else {
        // Without counts the members are still written as null, so every row has the same members.
        out += ",\"calls\":null,\"listCalls\":null,\"vertices\":null";
    }
    return out;
}

std::string TableLine(const char* pass, const std::string& index, const FrameProfile::Row& row,
                      bool counted) {
    char line[160];
    // An empty name is shown as "-" so that the column is never blank.
    const std::string name = row.name.empty() ? "-" : Printable(row.name);
    if (counted) {
        std::snprintf(line, sizeof line, "%-5s %4s  %-9s %-16s %8.2f %6.1f%% %7.0f %9.0f %9.0f\n",
                      pass, index.c_str(), row.kind.c_str(), name.c_str(), row.ms,
                      100.0 * row.share, row.calls, row.listCalls, row.vertices);
    } else {
        std::snprintf(line, sizeof line, "%-5s %4s  %-9s %-16s %8.2f %6.1f%% %7s %9s %9s\n", pass,
                      index.c_str(), row.kind.c_str(), name.c_str(), row.ms, 100.0 * row.share,
                      "-", "-", "-");
    }
    return line;
}

}  // namespace

FrameProfile::FrameProfile(Clock clock, CountSource counts, bool counted)
    : clock_(clock), counts_(counts), counted_(counted) {}

void FrameProfile::Samples::Add(double sample_ms, const platform::GlCallCounts& counts) {
    ms.push_back(sample_ms);
    calls.push_back(static_cast<double>(counts.calls));
    listCalls.push_back(static_cast<double>(counts.listCalls));
    vertices.push_back(static_cast<double>(counts.vertices));
}

void FrameProfile::Start() {
    // The base for EndFrame's outside counts; ownCalls_ restarts so that glFinish calls from
    // before are not subtracted.
    frameStartCounts_ = counts_();
    ownCalls_ = 0;
}

// glFinish, its own calls kept apart from the frame's.
void FrameProfile::Finish() {
    // Reading the counts around glFinish isolates its own calls, which EndFrame then takes off the
    // outside total.
    const uint64_t before = counts_().calls;
    glFinish();
    ownCalls_ += counts_().calls - before;
}

void FrameProfile::BeforeDraw(Pass, size_t, const SceneObject&) {
    // Without this, queued GPU work from earlier objects would be charged to this Draw.
    Finish();  // the work of the objects before is done
    drawCounts_ = counts_();
    drawStart_ = clock_();
}

void FrameProfile::AfterDraw(Pass pass, size_t index, const SceneObject& object) {
    // Read before Finish, so the glFinish call is not charged to the object.
    const platform::GlCallCounts sent = Minus(counts_(), drawCounts_);
    Finish();  // this object's pixels are written
    // clock_ is in seconds, and the span includes the wait in this object's glFinish.
    const double ms = (clock_() - drawStart_) * 1000.0;

    const int p = static_cast<int>(pass);
    std::vector<Entry>& entries = entries_[p];
    // Entries are keyed by place in the pass list, so a different object at the same index adds to
    // the same entry.
    if (entries.size() <= index) entries.resize(index + 1);
    Entry& entry = entries[index];
    // The kind and name come from the first object sampled at this index.
    if (entry.samples.ms.empty()) {
        entry.kind = KindName(object);
        entry.name = object.name;
    }
    entry.samples.Add(ms, sent);
    passMs_[p] += ms;
    AddTo(passCounts_[p], sent);
    // A pass is sampled only in frames where it drew, so frames where it was empty do not pull its
    // median down.
    passDrawn_[p] = true;
}

void FrameProfile::EndFrame(double ms) {
    const platform::GlCallCounts now = counts_();
    platform::GlCallCounts outside = Minus(now, frameStartCounts_);
    // glFinish's own calls are removed, clamped so that the unsigned count cannot wrap.
    outside.calls -= std::min(outside.calls, ownCalls_);
    double objects_ms = 0.0;
    for (int p = 0; p < 3; ++p) {
        if (passDrawn_[p]) passSamples_[p].Add(passMs_[p], passCounts_[p]);
        objects_ms += passMs_[p];
        // The calls made inside Draws are removed too, leaving the clear, the view setup and the
        // overlay.
        outside = Minus(outside, passCounts_[p]);
        passMs_[p] = 0.0;
        passCounts_[p] = {};
        passDrawn_[p] = false;
    }
    // Frame time not spent in Draws, clamped at 0 when the Draw times add up to more than the
    // frame's ms.
    outside_.Add(std::max(0.0, ms - objects_ms), outside);
    frameMs_.push_back(ms);
    // This reading becomes the next frame's base, so Start is needed only before the first frame.
    frameStartCounts_ = now;
    ownCalls_ = 0;
}

double FrameProfile::FrameMs() const { return Median(frameMs_); }

FrameProfile::Row FrameProfile::Summarise(const Samples& samples, const std::string& kind,
                                          const std::string& name) const {
    Row row;
    row.kind = kind;
    row.name = name;
    row.ms = Median(samples.ms);
    const double frame = FrameMs();
    // Each row is divided by the median frame, so the shares need not add up to 1; a zero median
    // gives 0 instead of dividing by zero.
    row.share = frame > 0.0 ? row.ms / frame : 0.0;
    row.calls = Median(samples.calls);
    row.listCalls = Median(samples.listCalls);
    row.vertices = Median(samples.vertices);
    return row;
}

std::vector<FrameProfile::PassRows> FrameProfile::Passes() const {
    std::vector<PassRows> passes;
    for (int p = 0; p < 3; ++p) {
        // The pass total comes first, named "all", followed by one row per object index.
        PassRows rows{static_cast<Pass>(p), Summarise(passSamples_[p], "", "all"), {}};
        for (const Entry& entry : entries_[p]) {
            rows.objects.push_back(Summarise(entry.samples, entry.kind, entry.name));
        }
        passes.push_back(rows);
    }
    return passes;
}

FrameProfile::Row FrameProfile::Outside() const { return Summarise(outside_, "", "outside"); }

std::string FrameProfile::Table() const {
    std::string out = "Frame profile: " + std::to_string(frames()) + " frames, median " +
                      Format("%.2f", FrameMs()) +
                      " ms a frame with a glFinish before and after every Draw.\n"
                      "ms: median of the Draw alone; share: of the median frame; calls: GL calls "
                      "the Draw made,\nin lists: calls its display lists ran; vertices: sent "
                      "directly and from display lists.\n\n";
    char header[160];
    std::snprintf(header, sizeof header, "%-5s %4s  %-9s %-16s %8s %7s %7s %9s %9s\n", "pass",
                  "#", "kind", "name", "ms", "share", "calls", "in lists", "vertices");
    out += header;
    for (const PassRows& pass : Passes()) {
        const char* name = kPassNames[static_cast<int>(pass.pass)];
        for (size_t i = 0; i < pass.objects.size(); ++i) {
            out += TableLine(name, std::to_string(i), pass.objects[i], counted_);
        }
        out += TableLine(name, "", pass.total, counted_);
    }
    Row outside = Outside();
    // Renamed only for the table; the JSON outside object carries no name.
    outside.name = "(clear, overlay)";
    out += TableLine("rest", "", outside, counted_);
    // Without counts the columns show "-", and this note says how to get a build that counts them.
    if (!counted_) {
        out += "\nGL calls and vertices are counted only by a profile build "
               "(cmake -DORVELLO_GL_COUNTS=ON).\n";
    }
    return out;
}

std::string FrameProfile::Json() const {
    std::string out = "{\"frames\":" + std::to_string(frames()) +
                      ",\"frameMs\":" + Format("%.3f", FrameMs()) +
                      ",\"glCallsCounted\":" + (counted_ ? "true" : "false") + ",\"passes\":[";
    bool first_pass = true;
    for (const PassRows& pass : Passes()) {
        if (!first_pass) out += ',';
        first_pass = false;
        out += "{\"pass\":\"" + std::string(kPassNames[static_cast<int>(pass.pass)]) + "\"," +
               JsonFields(pass.total, counted_) + ",\"objects\":[";
        for (size_t i = 0; i < pass.objects.size(); ++i) {
            const Row& row = pass.objects[i];
            if (i > 0) out += ',';
            out += "{\"index\":" + std::to_string(i) + ",\"kind\":" + JsonString(row.kind) +
                   ",\"name\":" + JsonString(row.name) + "," + JsonFields(row, counted_) + "}";
        }
        out += "]}";
    }
    return out + "],\"outside\":{" + JsonFields(Outside(), counted_) + "}}";
}

}  // namespace orv
