#pragma once
// A headline figure: one line starting with "figure:", so that `make bench` can gather the
// figures of every bench under the full reports.

#include <string_view>

namespace kelvo::bench {

void print_figure(std::string_view what, std::string_view measured, std::string_view target,
                  bool met);

}  // namespace kelvo::bench
