/*
 * Holds the installed sink in one atomic shared_ptr. Installing succeeds only into an empty slot,
 * and uninstalling clears the slot only while it still holds the sink for the given writer.
 */
#include "sink_registry.hpp"

#include <atomic>

namespace kelvo::platform::log {

namespace {

std::atomic<std::shared_ptr<const InstalledSink>>& slot() {
    static std::atomic<std::shared_ptr<const InstalledSink>> installed;
    return installed;
}

}  // namespace

std::shared_ptr<const InstalledSink> current_sink() {
    return slot().load();
}

bool install_sink(std::shared_ptr<const InstalledSink> sink) {
    std::shared_ptr<const InstalledSink> none;
    return slot().compare_exchange_strong(none, std::move(sink));
}

void uninstall_sink(const LineWriter* writer) {
    std::shared_ptr<const InstalledSink> installed = slot().load();
    // A failed weak exchange reloads installed, so the loop retries spurious failures and stops
    // once another sink is in place.
    while (installed && installed->writer.get() == writer &&
           !slot().compare_exchange_weak(installed, nullptr)) {
    }
}

}  // namespace kelvo::platform::log
