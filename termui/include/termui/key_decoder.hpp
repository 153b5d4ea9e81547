#pragma once
// Turns the bytes a terminal sends into events. A pure function of the bytes and the time:
// feed what was read, then take events while there are any.
//
// Every sequence is consumed whole, also when it arrives split over several reads:
//   ESC [ A..D, ESC O A..D    arrows          ESC [ H / F, ESC [ 1 ~ / 4 ~   Home / End
//   ESC [ 5 ~ / 6 ~            PageUp / Down   ESC [ 2 ~ / 3 ~               Insert / Delete
//   ESC [ Z                    BackTab         ESC O P..S, ESC [ 11..24 ~    F1..F12
//   ESC [ 1 ; m X              X with modifiers m − 1 (bits: 1 Shift, 2 Alt, 4 Control)
//   0x0D Enter, 0x09 Tab, 0x7F and 0x08 Backspace, other 0x01..0x1A Control+letter
//   (0x0A is Control+J), ESC + key is Alt+key, UTF-8 characters
//   ESC [ < b ; x ; y M/m      SGR mouse       ESC [ M b x y                 X10 mouse
//   ESC [ b ; x ; y M          urxvt mouse     ESC [ I / O                   focus in / out
//   ESC [ 200 ~ … ESC [ 201 ~  paste
// Other well-formed CSI sequences are swallowed; invalid UTF-8 becomes U+FFFD.
//
// A lone ESC (or any sequence cut short) waits for more bytes; after `escape_timeout`
// without any, the ESC is the Esc key and what followed it is read as keys again.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "termui/event.hpp"

namespace termui {

class KeyDecoder {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds escape_timeout{50};

    void feed(std::string_view bytes);
    // The next complete event, if any.
    std::optional<Event> next(Clock::time_point now);
    // When a waiting incomplete sequence gives up, if one is waiting and `next` has seen it.
    [[nodiscard]] std::optional<Clock::time_point> deadline() const;

  private:
    std::string pending_;
    // Bytes of `pending_` already turned into events.
    std::size_t start_ = 0;
    // When `next` first found `pending_` to start with an incomplete sequence.
    std::optional<Clock::time_point> waiting_since_;
};

}  // namespace termui
