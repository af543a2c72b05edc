// CPU time of one performance sample on this machine: Refresh and the six
// rows read through the platform's WMI backend, composed into a record.

#include <benchmark/benchmark.h>

#include "monitor_sample.h"

namespace {

void BM_MonitorSample(benchmark::State& state) {
    pelora::sysinfo::bench::MonitorSampler sampler;
    sampler.sample();  // the first one primes the counters
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample());
}
BENCHMARK(BM_MonitorSample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
