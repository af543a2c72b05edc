// Takes N performance samples back to back, for instruction counts under
// callgrind: the difference between two runs divided by the difference in N
// is the cost of one sample without the set-up.

#include <cstdio>
#include <cstdlib>

#include "monitor_sample.h"

int main(int argc, char** argv) {
    const long samples = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    pelora::sysinfo::bench::MonitorSampler sampler;
    long long checksum = 0;
    for (long i = 0; i < samples; ++i) checksum += sampler.sample().memoryAvailableMBytes;
    std::printf("%lld\n", checksum);
}
