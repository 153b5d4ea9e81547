#pragma once
// Where terminal bytes go and where the terminal size comes from; both are plain functions
// so tests can swap them for a string and a fixed size.

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "termui/rect.hpp"

namespace termui {

// Writes all the bytes, or fails.
using Output = std::function<std::expected<void, std::error_code>(std::string_view)>;
using SizeSource = std::function<std::expected<Size, std::error_code>()>;

// Writes to the file descriptor, through partial writes and interruptions.
Output fd_output(int fd);
// Appends to `sink`, which must outlive the returned function.
Output string_output(std::string& sink);

// The size of the terminal on `fd` (TIOCGWINSZ).
std::expected<Size, std::error_code> terminal_size(int fd);
SizeSource fd_size(int fd);

}  // namespace termui
