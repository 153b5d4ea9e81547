/*
 * Prints one figure line ending in "met" or "MISSED" and flushes it, so that it is not held back
 * in the output buffer.
 */
#include "figure.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace kelvo::bench {

void print_figure(std::string_view what, std::string_view measured, std::string_view target,
                  bool met) {
    fmt::print("figure: {}: {} (target {}) {}\n", what, measured, target, met ? "met" : "MISSED");
    std::fflush(stdout);
}

}  // namespace kelvo::bench
