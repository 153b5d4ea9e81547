#pragma once
// What the benches measure: wall time, the process's own CPU time and its peak memory, and
// the median of repeated runs.

#include <chrono>
#include <cstdint>
#include <vector>

namespace kelvo::bench {

[[nodiscard]] double seconds_since(std::chrono::steady_clock::time_point start);

// User plus system time of this process (all its threads), its children excluded.
[[nodiscard]] double own_cpu_seconds();

// The most memory this process has had resident so far (VmHWM); 0 when it cannot be read.
[[nodiscard]] std::uint64_t peak_resident_bytes();

// Starts the peak over from what is resident now, so that a part of a bench can be measured
// on its own; false when the kernel does not allow it.
bool reset_peak_resident();

// The middle value; the mean of the two middle values for an even count; 0 for none.
[[nodiscard]] double median(std::vector<double> values);

}  // namespace kelvo::bench
