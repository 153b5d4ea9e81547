/*
 * Installs a file sink by opening the file, starting its writer thread and publishing the pair in
 * the registry, and returns a guard that undoes this. The guard's release removes the sink from
 * the registry before closing the writer with the flush timeout, so new records stop finding it
 * first.
 */
#include <kelvo/platform/log_sink.hpp>
#include <utility>

#include "line_writer.hpp"
#include "sink_registry.hpp"

namespace kelvo::platform::log {

std::expected<SinkGuard, std::string> install_file_sink(const std::filesystem::path& path,
                                                        Filter filter, SinkOptions options) {
    // This check is an early exit before the file is opened; install_sink below is what settles a
    // race between two callers.
    if (current_sink()) {
        return std::unexpected(std::string("a log sink is already installed"));
    }
    auto fd = open_log_file(path);
    if (!fd) {
        return std::unexpected(std::move(fd.error()));
    }
    auto writer = LineWriter::start(std::move(*fd), options.queue_capacity);
    if (!writer) {
        return std::unexpected(std::move(writer.error()));
    }
    auto sink = std::make_shared<const InstalledSink>(InstalledSink{std::move(filter), *writer});
    if (!install_sink(std::move(sink))) {
        (*writer)->close(std::chrono::milliseconds(0));
        return std::unexpected(std::string("a log sink is already installed"));
    }
    return SinkGuard(std::move(*writer), options.flush_timeout);
}

SinkGuard::SinkGuard(std::shared_ptr<LineWriter> writer, std::chrono::milliseconds timeout)
    : writer_(std::move(writer)), timeout_(timeout) {}

SinkGuard::SinkGuard(SinkGuard&& other) noexcept
    : writer_(std::move(other.writer_)), timeout_(other.timeout_) {}

SinkGuard& SinkGuard::operator=(SinkGuard&& other) noexcept {
    if (this != &other) {
        release();
        writer_ = std::move(other.writer_);
        timeout_ = other.timeout_;
    }
    return *this;
}

SinkGuard::~SinkGuard() {
    release();
}

void SinkGuard::release() {
    if (!writer_) {
        return;
    }
    uninstall_sink(writer_.get());
    writer_->close(timeout_);
    writer_.reset();
}

}  // namespace kelvo::platform::log
