/*
 * Defines one shared KeyEvent constant for each named key the view tests press, each built with
 * KeyEvent::key from its KeyCode, so tests need not spell out the construction.
 */
#pragma once
// The keys the view tests press, by name.

#include "termui/event.hpp"

namespace kelvo::cli::testing {

// Because each constant is inline, it has one definition shared by every test file that includes
// this header.
inline const termui::KeyEvent kEnter = termui::KeyEvent::key(termui::KeyCode::Enter);
inline const termui::KeyEvent kEsc = termui::KeyEvent::key(termui::KeyCode::Esc);
inline const termui::KeyEvent kTab = termui::KeyEvent::key(termui::KeyCode::Tab);
inline const termui::KeyEvent kBackTab = termui::KeyEvent::key(termui::KeyCode::BackTab);
inline const termui::KeyEvent kUp = termui::KeyEvent::key(termui::KeyCode::Up);
inline const termui::KeyEvent kDown = termui::KeyEvent::key(termui::KeyCode::Down);
inline const termui::KeyEvent kBackspace = termui::KeyEvent::key(termui::KeyCode::Backspace);
inline const termui::KeyEvent kPageUp = termui::KeyEvent::key(termui::KeyCode::PageUp);
inline const termui::KeyEvent kPageDown = termui::KeyEvent::key(termui::KeyCode::PageDown);

}  // namespace kelvo::cli::testing
