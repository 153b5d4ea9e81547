#pragma once
// The one installed sink, shared by the recording functions and the sink's guard.

#include <kelvo/platform/log_filter.hpp>
#include <memory>

#include "line_writer.hpp"

namespace kelvo::platform::log {

struct InstalledSink {
    Filter filter;
    std::shared_ptr<LineWriter> writer;
};

std::shared_ptr<const InstalledSink> current_sink();

// False when another sink is installed.
bool install_sink(std::shared_ptr<const InstalledSink> sink);

// Uninstalls the sink that feeds `writer`, if it is still the installed one.
void uninstall_sink(const LineWriter* writer);

}  // namespace kelvo::platform::log
