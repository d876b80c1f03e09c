// What unpacking a compressed archive entry in a confined process costs: the same entries read
// through the programs' confined runner and through the work run in this process (the
// difference is the helper process: starting this program again, sending the job, limits,
// filter, pipe, reaping), and an empty job while this process holds more memory (the helper is
// spawned without copying the caller's page tables, so the cost should not grow with it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/confined_helper.h"
#include "app/platform_services.h"
#include "resources/archive.h"
#include "resources/confined_job.h"
#include "tests/support/in_process_runner.h"

namespace {

struct Entry {
    const char* archive;
    const char* name;
};
// RAR 2.0 LZ, RAR 2.9 LZ and RAR 2.9 PPMd entries of 20 to 45 KB.
const Entry kEntries[] = {
    {"sharpcompress__Rar2.rar", "exe\\test.exe"},
    {"sharpcompress__Rar2.rar", "jpg\\test.jpg"},
    {"libarchive__test_read_format_rar_compress_normal.rar", "testdir\\LibarchiveAddingTest.html"},
    {"libarchive__test_read_format_rar_compress_best.rar", "LibarchiveAddingTest.html"},
};

void ExtractAll(benchmark::State& state) {
    const Entry& e = kEntries[state.range(0)];
    const std::string path = std::string(ORVELLO_TESTDATA) + "/rar/" + e.archive;
    size_t bytes = 0;
    for (auto _ : state) {
        orv::ExtractResult r = orv::ExtractEntry(path, e.name);
        if (r.status != orv::ExtractStatus::kOk) state.SkipWithError(r.detail.c_str());
        bytes += r.size;
        std::free(r.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(e.name);
}

void BM_CompressedEntryConfined(benchmark::State& state) {
    orv::ConnectConfinedUnpacker();
    ExtractAll(state);
    orv::InstallServices({});
}
BENCHMARK(BM_CompressedEntryConfined)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_CompressedEntryInProcess(benchmark::State& state) {
    orv::Services services;
    services.runConfined = orv::test::RunInProcess;
    const orv::ScopedServices in_process(services);
    ExtractAll(state);
}
BENCHMARK(BM_CompressedEntryInProcess)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A job that does nothing, for the cost of the process around the work.
constexpr uint32_t kNothingKind = orv::kFirstTestWorkKind;
const bool kNothingAdded =
    orv::AddConfinedWork(kNothingKind, [](const orv::ConfinedJob&, const orv::ConfinedWrite&) {
        return 0;
    });

// An empty job while this process holds `range(0)` MiB of touched memory.
void BM_EmptyJobWithResidentMemory(benchmark::State& state) {
    std::vector<char> held(static_cast<size_t>(state.range(0)) << 20);
    std::memset(held.data(), 1, held.size());
    unsigned char out[1];
    orv::ConfinedJob job;
    job.name = "nothing";
    job.kind = kNothingKind;
    job.memory_bytes = 64u << 20;
    job.time_ms = 2000;
    job.output = out;
    job.capacity = sizeof out;
    for (auto _ : state) {
        const orv::ConfinedResult r = orv::RunConfinedJobInHelper(job);
        if (!r.finished || !kNothingAdded) state.SkipWithError(r.failure.c_str());
    }
    benchmark::DoNotOptimize(held.data());
}
BENCHMARK(BM_EmptyJobWithResidentMemory)
    ->Arg(0)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

// The benchmark's main, after serving a confined job when started as the runner's helper.
int main(int argc, char** argv) {
    orv::ServeConfinedJobIfAsked(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
