#include "measures.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace kelvo::bench {

namespace {

double seconds(const timeval& time) {
    // `tv_usec` is in microseconds: 2 s and 500000 us give 2.5.
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double own_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::uint64_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            // The line reads like "VmHWM:    12345 kB"; `stoull` skips the spaces and stops at "
            // kB", which gives 12345 * 1024 bytes.
            return std::stoull(line.substr(6)) * 1024;  // given in kB
        }
    }
    return 0;
}

bool reset_peak_resident() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    // On Linux, writing "5" to clear_refs resets the peak resident size to the current resident
    // size.
    clear_refs << "5";
    clear_refs.flush();
    return static_cast<bool>(clear_refs);
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) {
        return *middle;
    }
    // For an even count, `nth_element` leaves the upper middle value at `middle` and only values
    // no larger before it, so their maximum is the lower middle value: {1, 4, 2, 3} gives (3 + 2)
    // / 2 = 2.5.
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

}  // namespace kelvo::bench
