/*
 * Runs the scene's loading and frame loop in an offscreen GL context, with hosts that advance time
 * by a fixed step and either write frames as PNG files or time them. PrepareRun opens the archive,
 * sets the view size, then loads and starts the run. RunLoop drives a host through its overrides,
 * and KeepRunning ends the loop once NextFrameTime has counted options.frames frames.
 * BenchmarkHost needs StartClock before RunLoop and Finish after it.
 */
#include "app/headless.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/frame.h"
#include "app/frame_profile.h"
#include "app/run_loop.h"
#include "app/settings.h"
#include "core/diagnostics.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gl_call_counts.h"
#include "platform/headless_gl.h"
#include "platform/process.h"
#include "resources/archive.h"
#include "resources/png_file.h"

namespace orv {
namespace {

// Everything up to the first frame, as the saver does it, in the offscreen context. Returns
// false (after printing why) when it cannot start.
bool PrepareRun(const HeadlessOptions& options, platform::HeadlessGL& gl, RunHost& host) {
    // Without a context nothing else is tried.
    if (!gl.ok()) {
        ReportError("no offscreen OpenGL context: %s", gl.error().c_str());
        return false;
    }
    // UTF-8 in and out (a narrow path is read in the ANSI code page on Windows).
    const std::string archive =
        (std::filesystem::u8path(options.dataDir) / "data.sdd").u8string();
    std::string why;
    // A data.sdd that cannot be opened ends the run here, with the reason ArchiveOpens gives.
    if (!orv::ArchiveOpens(archive, &why)) {
        ReportError("cannot open %s: %s", archive.c_str(), why.c_str());
        return false;
    }
    SetArchivePath(archive);
    SetDiagnosticsEcho(true);

    // These are set before LoadRun and StartRun, so both see the options' picture size and fps
    // setting.
    CurrentSettings().showFps = options.showFps;
    SceneRun& run = CurrentRun();
    run.viewWidth = options.width;
    run.viewHeight = options.height;

    LoadRun(host);
    StartRun(options.seed);
    // A scene without a world still runs, so the result is true.
    if (!CurrentRun().currentWorld) {
        ReportWarning("the archive has no world; frames stay black");
    }
    return true;
}

// The common part of the offscreen hosts: a fixed frame time, a frame budget and the clock.
class FixedStepHost : public RunHost {
  public:
    FixedStepHost(const HeadlessOptions& options, platform::HeadlessGL& gl)
        : options_(options), gl_(gl) {}
    // Nothing shows the loading screen, but it is drawn after every loaded object: finishing
    // each one, as a window's buffer swap would, keeps the driver from piling up every
    // loading screen of a large scene in memory (about 90 KiB each here).
    void PresentLoadingScreen() override { gl_.Finish(); }
    // drawn_ grows in NextFrameTime: with frames 3, the third call makes it 3 and the next check
    // ends the run.
    bool KeepRunning() override { return drawn_ < options_.frames; }
    double NextFrameTime() override {
        ++drawn_;
        return options_.dt;
    }
    void ClockTime(int* hour, int* minute, int* second) override {
        if (options_.fixedClock) {
            *hour = options_.clockHour;
            *minute = options_.clockMinute;
            *second = options_.clockSecond;
        } else {
            platform::LocalTimeOfDay(hour, minute, second);
        }
    }

  protected:
    const HeadlessOptions& options_;
    platform::HeadlessGL& gl_;
    uint32_t drawn_ = 0;
};

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Writes every K-th frame as a PNG file.
class PictureHost : public FixedStepHost {
  public:
    PictureHost(const HeadlessOptions& options, platform::HeadlessGL& gl)
        : FixedStepHost(options, gl) {}

    bool singleFile() const {
        // Integer division: frames 5 with every 3 gives 1, so one picture goes to OUT itself;
        // frames 6 with every 3 gives 2, so a folder is used.
        return options_.frames / options_.every == 1 && EndsWith(options_.out, ".png");
    }
    bool PresentFrame(uint64_t frame) override {
        // Frames that are not a multiple of `every` are skipped, and returning true keeps the run
        // going.
        if (frame % options_.every != 0) return true;
        // Finishing first makes ReadColor see the frame's complete pixels.
        gl_.Finish();
        char name[64];
        // Frame 42 gives "/frame_00042.png", appended to the output folder.
        std::snprintf(name, sizeof name, "/frame_%05u.png", static_cast<unsigned>(frame));
        last = singleFile() ? options_.out : options_.out + name;
        std::string error;
        if (!WritePng(last, gl_.width(), gl_.height(), gl_.ReadColor(), &error)) {
            ReportError("%s", error.c_str());
            // RenderToFiles reads `failed` and returns 1.
            failed = true;
            return false;
        }
        ++written;
        return true;
    }

    uint32_t written = 0;
    std::string last;
    bool failed = false;
};

// Runs frames as fast as it can and records how long each took.
class BenchmarkHost : public FixedStepHost {
  public:
    BenchmarkHost(const HeadlessOptions& options, platform::HeadlessGL& gl, FrameProfile* profile)
        : FixedStepHost(options, gl), profile_(profile) {
        frameMs.reserve(options.frames);
    }
    void StartClock() {
        // Resetting previous_ here keeps the loading time out of the first frame's time.
        windowStart_ = previous_ = platform::MonotonicSeconds();
        windowFrames_ = 0;
        if (profile_) profile_->Start();
    }
    bool PresentFrame(uint64_t) override {
        gl_.Finish();  // count the frame as done when its pixels are
        const double now = platform::MonotonicSeconds();
        // Each frame's time runs from the previous present, or from StartClock for the first
        // frame.
        frameMs.push_back((now - previous_) * 1000.0);
        if (profile_) profile_->EndFrame(frameMs.back());
        previous_ = now;
        ++windowFrames_;
        // Frame rates are taken over windows of at least one second: 70 frames in 1.02 s give
        // about 68.6.
        if (now - windowStart_ >= 1.0) {
            windowFps.push_back(windowFrames_ / (now - windowStart_));
            windowStart_ = now;
            windowFrames_ = 0;
        }
        return true;
    }
    void Finish() {
        // A run shorter than one second gets a single window over the whole run. When full windows
        // exist, frames after the last one are not counted.
        if (windowFps.empty() && !frameMs.empty()) {
            windowFps.push_back(windowFrames_ / (previous_ - windowStart_));
        }
    }

    std::vector<double> frameMs, windowFps;

  private:
    FrameProfile* profile_;
    double windowStart_ = 0.0, previous_ = 0.0;
    uint32_t windowFrames_ = 0;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded: with 10 values, p 0.95 gives 9.05, so index 9, and p 0.5 gives index
    // 5. The min keeps a p above 1 in range.
    const size_t i = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

}  // namespace

int RenderToFiles(const HeadlessOptions& options) {
    platform::HeadlessGL gl(options.width, options.height);
    PictureHost host(options, gl);
    if (!PrepareRun(options, gl, host)) return 1;
    // A folder is made only when several files are written.
    if (!host.singleFile() && !platform::MakeDirectories(options.out)) {
        ReportError("cannot create folder %s", options.out.c_str());
        return 1;
    }
    RunLoop(host);
    if (host.failed) return 1;
    if (host.written == 1)
        std::printf("orvello: wrote %s\n", host.last.c_str());
    else
        std::printf("orvello: wrote %u frames to %s/\n", host.written, options.out.c_str());
    return 0;
}

int RunBenchmark(const HeadlessOptions& options) {
    platform::HeadlessGL gl(options.width, options.height);
    // The profile is always built but is attached to the run only with options.profile.
    FrameProfile profile(platform::MonotonicSeconds, platform::CurrentGlCallCounts,
                         platform::GlCallCountsAvailable());
    BenchmarkHost host(options, gl, options.profile ? &profile : nullptr);
    const double load_start = platform::MonotonicSeconds();
    if (!PrepareRun(options, gl, host)) return 1;
    // Finishing makes the load time include the GL work still queued from loading.
    gl.Finish();
    const double load_seconds = platform::MonotonicSeconds() - load_start;

    CurrentRun().cpuClock = platform::ThreadCpuSeconds;
    if (options.profile) CurrentRun().drawObserver = &profile;
    host.StartClock();
    RunLoop(host);
    host.Finish();
    CurrentRun().drawObserver = nullptr;
    if (options.profile) std::printf("%s\n", profile.Table().c_str());
    const std::string profile_json =
        options.profile ? ",\"profile\":" + profile.Json() : std::string();
    std::printf(
        "{\"size\":[%d,%d],\"frames\":%u,\"loadSeconds\":%.3f,\"fpsMedian\":%.1f,"
        "\"msPerFrameMedian\":%.2f,\"msPerFrameP95\":%.2f,\"animationCpuMsPerFrame\":%.3f,"
        "\"peakMemoryMiB\":%.1f%s}\n",
        options.width, options.height, options.frames, load_seconds,
        Percentile(host.windowFps, 0.5), Percentile(host.frameMs, 0.5),
        Percentile(host.frameMs, 0.95),
        options.frames ? CurrentRun().animationCpuSeconds * 1000.0 / options.frames : 0.0,
        platform::PeakResidentBytes() / (1024.0 * 1024.0), profile_json.c_str());
    return 0;
}

}  // namespace orv
