/*
 * Appends log lines to a file from a thread of its own. State is shared by the LineWriter and that
 * thread. try_push queues a line under the mutex and refuses it when the queue is full or closing
 * has begun. drain takes the whole queue at once and writes it outside the lock. close sets
 * closing and waits for drain to empty the queue and set finished, then joins the thread or
 * detaches it.
 */
#include "line_writer.hpp"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace kelvo::platform::log {

struct LineWriter::State {
    UniqueFd fd;
    std::size_t capacity;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<std::string> queue;
    bool closing = false;
    bool finished = false;
};

namespace {

// A failed write loses the batch: the log must never stop the program.
void write_all(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write or any error other than EINTR drops the rest of the text. A short
        // write resumes where it stopped.
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

void LineWriter::drain(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    std::deque<std::string> batch;
    std::string text;
    for (;;) {
        // With closing set, lines still queued are written first; the loop ends only once the
        // queue is empty.
        state->work.wait(lock, [&] { return !state->queue.empty() || state->closing; });
        if (state->queue.empty()) {
            break;
        }
        batch.swap(state->queue);
        // The disk write happens unlocked, so try_push is never held up by it.
        lock.unlock();
        text.clear();
        for (const std::string& line : batch) {
            text += line;
            text += '\n';
        }
        batch.clear();
        write_all(state->fd.get(), text);
        lock.lock();
    }
    state->finished = true;
    state->done.notify_all();
}

LineWriter::LineWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::expected<std::shared_ptr<LineWriter>, std::string> LineWriter::start(UniqueFd fd,
                                                                          std::size_t capacity) {
    auto state = std::make_shared<State>();
    state->fd = std::move(fd);
    state->capacity = capacity;
    std::shared_ptr<LineWriter> writer(new LineWriter(state));
    try {
        // The thread captures its own shared_ptr to State, so a detached thread keeps the
        // descriptor and the queue alive after the LineWriter is gone.
        writer->thread_ = std::thread([state] { drain(state); });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string("cannot start the log writer thread: ") + error.what());
    }
    return writer;
}

LineWriter::~LineWriter() {
    if (thread_.joinable()) {
        // With a zero timeout, a thread that has not already finished is detached, not awaited.
        close(std::chrono::milliseconds(0));
    }
}

bool LineWriter::try_push(std::string line) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing || state_->queue.size() >= state_->capacity) {
            return false;
        }
        state_->queue.push_back(std::move(line));
    }
    state_->work.notify_one();
    return true;
}

bool LineWriter::close(std::chrono::milliseconds timeout) {
    bool finished = false;
    {
        std::unique_lock lock(state_->mutex);
        state_->closing = true;
        state_->work.notify_one();
        // The predicate is checked before waiting, so a zero timeout returns at once with the
        // current finished flag.
        finished = state_->done.wait_for(lock, timeout, [&] { return state_->finished; });
    }
    if (thread_.joinable()) {
        if (finished) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }
    return finished;
}

}  // namespace kelvo::platform::log
