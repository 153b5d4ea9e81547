#pragma once
// The process-wide destination of log records: a file, fed through a bounded queue that a
// writer thread of its own drains, so recording never waits for the disk.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <kelvo/platform/log_filter.hpp>
#include <kelvo/platform/unique_fd.hpp>
#include <memory>
#include <string>

namespace kelvo::platform::log {

class LineWriter;
class SinkGuard;

struct SinkOptions {
    // Lines waiting for the writer; when it is full, new lines are dropped.
    std::size_t queue_capacity = 128'000;
    // How long releasing the guard waits for the queued lines to reach the file.
    std::chrono::milliseconds flush_timeout{2000};
};

// Opens `path` for appending without following a symbolic link, creating it (mode 0600) and
// its directory when missing. An existing file is used only when it is a regular file with a
// single link owned by the current user. The error says why the file was refused.
std::expected<UniqueFd, std::string> open_log_file(const std::filesystem::path& path);

// Appends records that `filter` lets through to the file at `path` (opened as
// `open_log_file` does). Fails when the file is refused, when the writer thread cannot start
// or when a sink is already installed.
std::expected<SinkGuard, std::string> install_file_sink(const std::filesystem::path& path,
                                                        Filter filter, SinkOptions options = {});

// Keeps the sink installed. Releasing it (or destroying it) uninstalls the sink, then lets the
// writer finish the queued lines, waiting at most the flush timeout.
class SinkGuard {
  public:
    SinkGuard(SinkGuard&& other) noexcept;
    SinkGuard& operator=(SinkGuard&& other) noexcept;
    SinkGuard(const SinkGuard&) = delete;
    SinkGuard& operator=(const SinkGuard&) = delete;
    ~SinkGuard();

    void release();

  private:
    friend std::expected<SinkGuard, std::string> install_file_sink(const std::filesystem::path&,
                                                                   Filter, SinkOptions);
    SinkGuard(std::shared_ptr<LineWriter> writer, std::chrono::milliseconds timeout);

    std::shared_ptr<LineWriter> writer_;
    std::chrono::milliseconds timeout_;
};

}  // namespace kelvo::platform::log
