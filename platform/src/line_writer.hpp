#pragma once
// A bounded queue of lines and the thread that appends them to a file descriptor.

#include <chrono>
#include <cstddef>
#include <expected>
#include <kelvo/platform/unique_fd.hpp>
#include <memory>
#include <string>
#include <thread>

namespace kelvo::platform::log {

class LineWriter {
  public:
    // Starts the writer thread; fails when the thread cannot be created.
    static std::expected<std::shared_ptr<LineWriter>, std::string> start(UniqueFd fd,
                                                                         std::size_t capacity);
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;
    // Closes without waiting: queued lines are still written while the process lives.
    ~LineWriter();

    // Queues `line` (a line end is added). Never waits; false when the queue is full or closed.
    bool try_push(std::string line);

    // Stops accepting lines and waits up to `timeout` for the queued ones to be written.
    // Returns whether they all were; if not, the thread finishes on its own.
    bool close(std::chrono::milliseconds timeout);

  private:
    struct State;

    explicit LineWriter(std::shared_ptr<State> state);
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace kelvo::platform::log
