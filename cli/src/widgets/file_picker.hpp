#pragma once
// A keyboard file chooser: lists one directory at a time and gives back the file chosen.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "termui/buffer.hpp"
#include "termui/event.hpp"
#include "termui/rect.hpp"
#include "widgets/file_entry.hpp"

namespace kelvo::cli {

// Paths are built lexically from the starting directory, never resolved or made absolute.
//
// The list area's height is only known when drawing, so `render` records it and the keys
// move the window by the height last drawn: Down keeps the selection on the last visible
// row, Up scrolls back only when the selection passes the first one. Before the first
// frame, and after the area shrank, drawing moves the window just enough to show the
// selection, and the next key carries on from the window that was shown.
struct FilePickerOptions {
    // Each listing starts on the directory's build file (KImagefile, then Dockerfile, then
    // Containerfile) when it has one, rather than on its first entry.
    bool start_on_build_file = false;
};

class FilePicker {
  public:
    explicit FilePicker(std::filesystem::path dir, FilePickerOptions options = {});

    // Lists `current_dir` again and selects its first entry (or its build file, see the
    // options).
    void refresh();

    // Up/k, Down/j, Enter and Backspace; other keys are left to the owner. Gives the path of
    // the file chosen with Enter; Enter on a directory (or "..") enters it.
    std::optional<std::filesystem::path> handle_key(const termui::KeyEvent& key);

    // A blue box titled " title ", the current directory and the listing.
    void render(termui::Rect area, termui::Buffer& buffer, std::string_view title) const;

    [[nodiscard]] const std::filesystem::path& current_dir() const { return current_dir_; }
    [[nodiscard]] const std::vector<FileEntry>& entries() const { return entries_; }
    [[nodiscard]] std::size_t selected() const { return selected_; }
    [[nodiscard]] std::size_t scroll_offset() const { return scroll_offset_; }

  private:
    // The first entry shown in `rows` rows: the stored offset, moved just enough for the
    // selection to be shown (no move when `rows` is 0, not yet drawn).
    [[nodiscard]] std::size_t window_start(std::size_t rows) const;
    void enter(std::filesystem::path dir);

    FilePickerOptions options_;
    std::filesystem::path current_dir_;
    std::vector<FileEntry> entries_;
    std::size_t selected_ = 0;
    std::size_t scroll_offset_ = 0;
    // Rows of the list area in the last frame drawn; the only thing drawing records.
    mutable std::size_t list_rows_ = 0;
};

}  // namespace kelvo::cli
