#pragma once
// An unbounded multi-producer, single-consumer queue between threads. Neither end ever waits:
// `send` reports whether a receiver still exists, `try_recv` (and `try_recv_all`) tells a value
// from an empty queue and from a queue that no sender can fill any more.

#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

namespace kelvo::platform {

enum class RecvError {
    Empty,         // no value now; a sender may still send one
    Disconnected,  // every sender is gone and every value has been received
};

template <typename T>
class Sender;
template <typename T>
class Receiver;

namespace channel_detail {

template <typename T>
struct State {
    std::mutex mutex;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
};

}  // namespace channel_detail

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<channel_detail::State<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

// Copyable: every copy is a producer; the channel disconnects when the last one goes.
template <typename T>
class Sender {
  public:
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
    }

    // Queues `value` unless the receiver is gone (then `value` is dropped and false returned).
    bool send(T value) {
        if (!state_) {
            return false;
        }
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) {
            return false;
        }
        state_->queue.push_back(std::move(value));
        return true;
    }

  private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();
    explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<channel_detail::State<T>> state_;
};

// Move-only: the one consumer. Dropping it discards queued values and makes later sends fail.
template <typename T>
class Receiver {
  public:
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        Receiver(std::move(other)).swap(*this);
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!state_) {
            return;
        }
        std::deque<T> discarded;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            discarded.swap(state_->queue);
        }
    }

    std::expected<T, RecvError> try_recv() {
        if (!state_) {
            return std::unexpected(RecvError::Disconnected);
        }
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) {
            return std::unexpected(state_->senders == 0 ? RecvError::Disconnected
                                                        : RecvError::Empty);
        }
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        return value;
    }

    // Everything queued, in order, at the cost of one lock: a consumer that takes in floods
    // takes them in whole.
    std::expected<std::deque<T>, RecvError> try_recv_all() {
        if (!state_) {
            return std::unexpected(RecvError::Disconnected);
        }
        std::deque<T> taken;
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) {
            return std::unexpected(state_->senders == 0 ? RecvError::Disconnected
                                                        : RecvError::Empty);
        }
        taken.swap(state_->queue);
        return taken;
    }

  private:
    friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();
    explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
    void swap(Receiver& other) noexcept { std::swap(state_, other.state_); }

    std::shared_ptr<channel_detail::State<T>> state_;
};

}  // namespace kelvo::platform
