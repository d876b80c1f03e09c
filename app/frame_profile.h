// The frame profile of `orvello --bench --profile`: how long every object's Draw takes, its
// share of the frame, and the GL calls and vertices it sends, so that a scene author can find
// what makes a scene slow.
//
// Each Draw is timed between two glFinish calls, so the time is the object's own work, the
// rasteriser's included, and nothing of the objects before it. Those glFinish calls slow the
// frame down (the driver can no longer overlap one object's drawing with the next one's
// set-up): the profiled frame is slower than an unprofiled one, and only the shares compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame.h"
#include "platform/gl_call_counts.h"

namespace orv {

class FrameProfile : public DrawObserver {
  public:
    using Clock = double (*)();                        // seconds, monotonic
    using CountSource = platform::GlCallCounts (*)();  // running totals

    // `counted` says whether the source really counts (else the counts are left out).
    FrameProfile(Clock clock, CountSource counts, bool counted);

    // Starts the first frame: the counts from here on belong to the frames.
    void Start();
    void BeforeDraw(Pass pass, size_t index, const SceneObject& object) override;
    void AfterDraw(Pass pass, size_t index, const SceneObject& object) override;
    // Ends a frame that took `ms` milliseconds in all and starts the next one.
    void EndFrame(double ms);

    // Medians over the frames seen.
    struct Row {
        std::string kind;  // "sphere", ...; "" for a pass total or the rest of the frame
        std::string name;
        double ms = 0.0;
        double share = 0.0;  // of the median frame, 0 to 1
        double calls = 0.0, listCalls = 0.0, vertices = 0.0;
    };
    struct PassRows {
        Pass pass;
        Row total;
        std::vector<Row> objects;  // by index in the pass list
    };
    std::vector<PassRows> Passes() const;
    // What the frame spends outside the three passes: the clear, the overlay, the end of the
    // frame (the profile's own glFinish calls are not counted).
    Row Outside() const;
    double FrameMs() const;
    size_t frames() const { return frameMs_.size(); }
    bool counted() const { return counted_; }

    // A table for people, one line per object, pass totals and the rest of the frame.
    std::string Table() const;
    // The same as one JSON object: {"frames", "frameMs", "glCallsCounted", "passes": [{"pass",
    // "ms", "share", "calls", "listCalls", "vertices", "objects": [{"index", "kind", "name",
    // ...}]}], "outside": {...}}. The counts are null when the build does not count.
    std::string Json() const;

  private:
    struct Samples {
        std::vector<double> ms, calls, listCalls, vertices;
        void Add(double ms, const platform::GlCallCounts& counts);
    };
    struct Entry {
        std::string kind, name;
        Samples samples;
    };
    void Finish();
    Row Summarise(const Samples& samples, const std::string& kind, const std::string& name) const;

    Clock clock_;
    CountSource counts_;
    bool counted_;
    std::vector<Entry> entries_[3];  // by pass, then index
    Samples passSamples_[3], outside_;
    std::vector<double> frameMs_;

    // The frame under way.
    double drawStart_ = 0.0;
    platform::GlCallCounts drawCounts_, frameStartCounts_;
    double passMs_[3] = {};
    platform::GlCallCounts passCounts_[3];
    bool passDrawn_[3] = {};
    uint64_t ownCalls_ = 0;  // the glFinish calls the profile adds
};

}  // namespace orv
