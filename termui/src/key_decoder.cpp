/*
 * Buffers terminal input and turns it into events one at a time. feed appends bytes, and next
 * parses from the unread start, holding back an incomplete sequence until escape_timeout has
 * passed. deadline tells the caller when to call next again so that held sequence is flushed.
 */
#include "termui/key_decoder.hpp"

#include "sequence_parser.hpp"

namespace termui {

void KeyDecoder::feed(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // Drops the bytes already consumed before appending, and new bytes restart the wait on an
    // incomplete sequence.
    pending_.erase(0, start_);
    start_ = 0;
    pending_ += bytes;
    waiting_since_.reset();
}

std::optional<Event> KeyDecoder::next(Clock::time_point now) {
    while (start_ < pending_.size()) {
        const std::string_view bytes = std::string_view(pending_).substr(start_);
        auto parsed = detail::parse_event(bytes);
        if (parsed.length == 0) {
            if (!waiting_since_) {
                waiting_since_ = now;
            }
            if (now - *waiting_since_ < escape_timeout) {
                return std::nullopt;
            }
            waiting_since_.reset();
            parsed = detail::give_up(bytes);
        }
        start_ += parsed.length;
        if (parsed.event) {
            return std::move(parsed.event);
        }
    }
    return std::nullopt;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
    if (!waiting_since_) {
        return std::nullopt;
    }
    return *waiting_since_ + escape_timeout;
}

}  // namespace termui
