// The site bundle's request path over every entry of the compiled-in bundle: the lookup alone
// (decode the path, hash, compare), a full serve (lookup + decompress into the response), and
// a bare Brotli decode of the same bytes into a reused buffer as the reference a full serve is
// measured against.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bundle/asset_lookup.hpp"

namespace {

using velmora::bundle::BundleEntry;
using velmora::bundle::compiled_table;

const std::vector<const BundleEntry*>& all_entries() {
  static const std::vector<const BundleEntry*> entries = [] {
    std::vector<const BundleEntry*> out;
    for (const BundleEntry& e : compiled_table().entries) {
      if (!e.key.empty()) out.push_back(&e);
    }
    return out;
  }();
  return entries;
}

void BM_FindKey(benchmark::State& state) {
  for (auto _ : state) {
    for (const BundleEntry* e : all_entries()) {
      benchmark::DoNotOptimize(velmora::bundle::find_entry(compiled_table(), e->key));
    }
  }
}

void BM_ResolvePath(benchmark::State& state) {
  for (auto _ : state) {
    for (const BundleEntry* e : all_entries()) {
      benchmark::DoNotOptimize(velmora::bundle::resolve_entry(compiled_table(), e->key));
    }
  }
}

void BM_FullServe(benchmark::State& state) {
  for (auto _ : state) {
    for (const BundleEntry* e : all_entries()) {
      auto asset = velmora::bundle::lookup_asset(e->key);
      benchmark::DoNotOptimize(asset);
    }
  }
}

void BM_BareDecode(benchmark::State& state) {
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    for (const BundleEntry* e : all_entries()) {
      out.resize(std::max<std::size_t>(e->size, 1));
      std::size_t size = e->size;
      BrotliDecoderDecompress(e->compressed_size, compiled_table().blob.data() + e->offset, &size,
                              out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
}

// The same decode, but into a buffer allocated per request as a serve must: separates the
// lookup's own cost from what the allocator charges for fresh response memory.
void BM_FreshDecode(benchmark::State& state) {
  for (auto _ : state) {
    for (const BundleEntry* e : all_entries()) {
      std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[std::max<std::size_t>(e->size, 1)]);
      std::size_t size = e->size;
      BrotliDecoderDecompress(e->compressed_size, compiled_table().blob.data() + e->offset, &size,
                              out.get());
      benchmark::DoNotOptimize(out.get());
    }
  }
}

constexpr int kRepetitions = 7;

BENCHMARK(BM_FindKey)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolvePath)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullServe)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecode)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshDecode)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Keeps the console output and remembers each benchmark's median CPU time per pass, in ns.
// CPU time rather than wall time: the machine is shared, and a neighbour's build would
// otherwise land in whichever benchmark happened to be running.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      medians[run.run_name.function_name] =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    }
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions spread any outside load over all four benchmarks alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double n = static_cast<double>(all_entries().size());
  std::size_t plain = 0;
  for (const BundleEntry* e : all_entries()) plain += e->size;
  std::printf("\nsite bundle: %zu entries, %zu bytes of files in %zu compressed bytes\n",
              all_entries().size(), plain, compiled_table().blob.size());
  auto per_request = [&](const char* name) {
    auto it = reporter.medians.find(name);
    return it == reporter.medians.end() ? -1.0 : it->second / n;
  };
  std::printf("medians of %d interleaved runs, CPU time per request:\n", kRepetitions);
  const double find = per_request("BM_FindKey");
  const double resolve = per_request("BM_ResolvePath");
  const double serve = per_request("BM_FullServe");
  const double decode = per_request("BM_BareDecode");
  if (find > 0) {
    std::printf("lookup by key (hash + compare): %.1f ns per request = %.3fx the 1 us budget\n",
                find, find / 1000.0);
  }
  if (resolve > 0) {
    std::printf(
        "lookup of a request path (decode, candidates, hash + compare): %.1f ns per request = "
        "%.3fx the 1 us budget\n",
        resolve, resolve / 1000.0);
  }
  if (serve > 0 && decode > 0) {
    std::printf("full serve: %.2f us per request; bare Brotli decode: %.2f us per request\n",
                serve / 1000.0, decode / 1000.0);
    std::printf("full serve / bare decode = %.3fx (target: at most 1.2x)\n", serve / decode);
  }
  const double fresh = per_request("BM_FreshDecode");
  if (serve > 0 && fresh > 0) {
    std::printf(
        "bare decode into a fresh buffer per request: %.2f us; full serve / that = %.3fx\n"
        "  (the difference between the two ratios is the allocator's price for new response\n"
        "  memory, mostly page faults when freed pages went back to the kernel)\n",
        fresh / 1000.0, serve / fresh);
  }
  return 0;
}
