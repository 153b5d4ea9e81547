/*
 * Tests KeyDecoder. Bytes are fed in and next(now) is called until it yields nothing. One table of
 * byte strings must decode to the same events whether it is fed all at once or byte by byte.
 * Further tests cover the 50 ms wait before a lone or unfinished escape is resolved, how
 * incomplete input is given up, and the limits on paste length and sequence length.
 */
#include "termui/key_decoder.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "event_print.hpp"

namespace termui {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<Event>;

constexpr auto None = KeyModifiers::None;
constexpr auto Shift = KeyModifiers::Shift;
constexpr auto Alt = KeyModifiers::Alt;
constexpr auto Ctrl = KeyModifiers::Control;

// A fixed epoch for the decoder's clock. Tests pass times relative to it, so no real time passes.
const KeyDecoder::Clock::time_point t0{};

Event key(KeyCode code, KeyModifiers modifiers = None) {
    return KeyEvent::key(code, modifiers);
}
Event ch(char32_t c, KeyModifiers modifiers = None) {
    return KeyEvent::character(c, modifiers);
}
Event mouse(MouseEventKind kind, MouseButton button, std::uint16_t column, std::uint16_t row,
            KeyModifiers modifiers = None) {
    return MouseEvent{kind, button, column, row, modifiers};
}

// Every event `next` gives without any time passing.
Events drain(KeyDecoder& decoder, KeyDecoder::Clock::time_point now = t0) {
    Events events;
    // The loop stops at the first empty result, which can mean either no input left or a wait for
    // more bytes.
    while (auto event = decoder.next(now)) {
        events.push_back(std::move(*event));
    }
    return events;
}

struct DecodeCase {
    std::string_view bytes;
    Events expected;
};

// Each case's bytes must decode to exactly its events, in order. In a modifier parameter, the
// value minus one is a bit mask with Shift 1, Alt 2 and Ctrl 4, so 8 means all three. SGR mouse
// positions drop to 0-based, so 10;5 becomes 9,4, and 18 is right button (2) plus Ctrl (16). X10
// bytes minus 32 turn " *%" into button 0 at 10,5. In the last case, \xff and \xc3( each give one
// replacement and the surrogate gives three.
const DecodeCase decode_cases[] = {
    {"a", {ch('a')}},
    {"é世😀", {ch(U'é'), ch(U'世'), ch(U'😀')}},
    {"\r\t\x7f\x08",
     {key(KeyCode::Enter), key(KeyCode::Tab), key(KeyCode::Backspace), key(KeyCode::Backspace)}},
    {"\x0a\x03\x01\x1a", {ch('j', Ctrl), ch('c', Ctrl), ch('a', Ctrl), ch('z', Ctrl)}},
    {"\x1b[A\x1b[B\x1b[C\x1b[D",
     {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
    {"\x1bOA\x1bOB\x1bOC\x1bOD",
     {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
    {"\x1b[H\x1b[F\x1b[1~\x1b[4~",
     {key(KeyCode::Home), key(KeyCode::End), key(KeyCode::Home), key(KeyCode::End)}},
    {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
     {key(KeyCode::PageUp), key(KeyCode::PageDown), key(KeyCode::Insert), key(KeyCode::Delete)}},
    {"\x1b[Z", {key(KeyCode::BackTab, Shift)}},
    {"\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;8D\x1b[3;5~",
     {key(KeyCode::Up, Ctrl), key(KeyCode::Down, Shift), key(KeyCode::Right, Alt),
      key(KeyCode::Left, Shift | Alt | Ctrl), key(KeyCode::Delete, Ctrl)}},
    {"\x1bOP\x1b[15~\x1b[24~\x1b[1;2P",
     {KeyEvent::function(1), KeyEvent::function(5), KeyEvent::function(12),
      KeyEvent::function(1, Shift)}},
    {"\x1bx\x1b\x7f\x1b\xc3\xa9\x1b\x03",
     {ch('x', Alt), key(KeyCode::Backspace, Alt), ch(U'é', Alt), ch('c', Alt | Ctrl)}},
    {"\x1b\x1b[A", {key(KeyCode::Esc), key(KeyCode::Up)}},
    // SGR mouse: button code; column; row (1-based); M press, m release.
    {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<18;2;3M",
     {mouse(MouseEventKind::Down, MouseButton::Left, 9, 4),
      mouse(MouseEventKind::Up, MouseButton::Left, 9, 4),
      mouse(MouseEventKind::Down, MouseButton::Right, 1, 2, Ctrl)}},
    {"\x1b[<32;3;4M\x1b[<35;120;40M\x1b[<64;1;1M\x1b[<65;1;1M",
     {mouse(MouseEventKind::Drag, MouseButton::Left, 2, 3),
      mouse(MouseEventKind::Moved, MouseButton::Left, 119, 39),
      mouse(MouseEventKind::ScrollUp, MouseButton::Left, 0, 0),
      mouse(MouseEventKind::ScrollDown, MouseButton::Left, 0, 0)}},
    // X10 mouse: three raw bytes offset by 32.
    {"\x1b[M *%\x1b[M#!!",
     {mouse(MouseEventKind::Down, MouseButton::Left, 9, 4),
      mouse(MouseEventKind::Up, MouseButton::Left, 0, 0)}},
    {"\x1b[33;10;5M", {mouse(MouseEventKind::Down, MouseButton::Middle, 9, 4)}},
    {"\x1b[I\x1b[O", {FocusGained{}, FocusLost{}}},
    {"\x1b[200~hi\x1b[A\r\n\x1b[201~x", {PasteEvent{"hi\x1b[A\r\n"}, ch('x')}},
    // Unknown or malformed sequences are swallowed whole and take no key with them.
    {"\x1b[?1;2ca\x1b[99~b\x1b[1$xc\x1b[<1;2Md\x1b[1:2Ae",
     {ch('a'), ch('b'), ch('c'), ch('d'), ch('e')}},
    {"\x1b[1;\x03", {ch('c', Ctrl)}},
    {"\xff\xc3(\xed\xa0\x80",
     {ch(U'\uFFFD'), ch(U'\uFFFD'), ch('('), ch(U'\uFFFD'), ch(U'\uFFFD'), ch(U'\uFFFD')}},
};

// Each case starts from a fresh decoder, so no state carries over between cases.
TEST(KeyDecoder, DecodesEachSequenceWhole) {
    for (const auto& c : decode_cases) {
        KeyDecoder decoder;
        decoder.feed(c.bytes);
        EXPECT_EQ(drain(decoder), c.expected) << testing::PrintToString(c.bytes);
    }
}

// Draining after every byte at t0 never reaches a deadline. The test therefore shows that the
// decoder holds a partial sequence back instead of emitting pieces of it, and that no result
// depends on how the input is split.
TEST(KeyDecoder, DecodesTheSameWhenBytesArriveOneByOne) {
    for (const auto& c : decode_cases) {
        KeyDecoder decoder;
        Events events;
        for (const char byte : c.bytes) {
            decoder.feed(std::string_view(&byte, 1));
            for (auto& event : drain(decoder)) {
                events.push_back(std::move(event));
            }
        }
        EXPECT_EQ(events, c.expected) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, LoneEscapeIsEscAfterFiftyMillisecondsOfSilence) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(t0), std::nullopt);
    EXPECT_EQ(decoder.deadline(), t0 + 50ms);
    // At 49 ms the decoder still waits; at exactly 50 ms the deadline is met and Esc comes out.
    EXPECT_EQ(decoder.next(t0 + 49ms), std::nullopt);
    EXPECT_EQ(decoder.next(t0 + 50ms), Event{key(KeyCode::Esc)});
    EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoder, BytesArrivingInTimeCompleteTheSequence) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(t0), std::nullopt);
    decoder.feed("[");
    EXPECT_EQ(decoder.next(t0 + 40ms), std::nullopt);
    // The wait starts again with the new bytes.
    EXPECT_EQ(decoder.next(t0 + 80ms), std::nullopt);
    decoder.feed("A");
    EXPECT_EQ(drain(decoder, t0 + 200ms), Events{key(KeyCode::Up)});
}

// Once the deadline passes, an unfinished escape is given up. ESC plus one byte becomes that byte
// with Alt, and longer leftovers come out as Alt-'[' followed by the remaining bytes as plain
// characters. A cut UTF-8 character becomes one replacement, and an unended paste is delivered as
// it stands.
TEST(KeyDecoder, IncompleteInputGivesUpAsWhatWasTyped) {
    const DecodeCase cases[] = {
        {"\x1b[", {ch('[', Alt)}},
        {"\x1bO", {ch('O', Alt)}},
        {"\x1b[1;5", {ch('[', Alt), ch('1'), ch(';'), ch('5')}},
        {"\xe4\xb8", {ch(U'\uFFFD')}},
        {"\x1b[200~unterminated", {PasteEvent{"unterminated"}}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        decoder.feed(c.bytes);
        Events events = drain(decoder);
        // The second drain runs at t0 + 50 ms, exactly the deadline, to flush whatever the first
        // drain left waiting.
        for (auto& event : drain(decoder, t0 + 50ms)) {
            events.push_back(std::move(event));
        }
        EXPECT_EQ(events, c.expected) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, UnendingPasteIsDeliveredOnceItGrowsTooLong) {
    // The paste text is one byte past 2^20 and has no end marker; it is delivered at once, without
    // waiting for a deadline.
    const std::string text((1 << 20) + 1, 'x');
    KeyDecoder decoder;
    decoder.feed("\x1b[200~" + text);
    EXPECT_EQ(drain(decoder), Events{PasteEvent{text}});
}

TEST(KeyDecoder, OverlongSequenceIsDroppedWithoutWaiting) {
    KeyDecoder decoder;
    // Seventy parameter bytes after ESC [ are thrown away at once and no deadline is left. The
    // next byte then decodes normally.
    decoder.feed("\x1b[" + std::string(70, '1'));
    EXPECT_EQ(drain(decoder), Events{});
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    decoder.feed("q");
    EXPECT_EQ(drain(decoder), Events{ch('q')});
}

}  // namespace
}  // namespace termui
