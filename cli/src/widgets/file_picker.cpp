/*
 * Keeps the picker's state between frames. refresh lists current_dir_ and resets the selection and
 * scroll offset. handle_key moves the selection or changes directory. window_start reconciles the
 * stored offset with the row count that the last render recorded. Every directory change goes
 * through refresh, so each new listing starts at its top or on its build file.
 */
#include "widgets/file_picker.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "keys.hpp"
#include "widgets/directory_listing.hpp"

namespace kelvo::cli {

FilePicker::FilePicker(std::filesystem::path dir, FilePickerOptions options)
    : options_(options), current_dir_(std::move(dir)) {
    refresh();
}

void FilePicker::refresh() {
    entries_ = list_directory(current_dir_);
    selected_ = 0;
    scroll_offset_ = 0;
    if (!options_.start_on_build_file) {
        return;
    }
    // The order of the names sets the priority: a directory holding both KImagefile and Dockerfile
    // starts on KImagefile. Only files whose names match exactly count.
    for (const std::string_view name : {"KImagefile", "Dockerfile", "Containerfile"}) {
        const auto found = std::ranges::find_if(
            entries_, [&](const FileEntry& entry) { return !entry.is_dir && entry.name == name; });
        if (found != entries_.end()) {
            // Drawing moves the window to show it.
            selected_ = static_cast<std::size_t>(found - entries_.begin());
            return;
        }
    }
}

std::size_t FilePicker::window_start(std::size_t rows) const {
    if (selected_ < scroll_offset_) {
        return selected_;
    }
    // For example, with 10 rows, offset 0 and selection 12, the window starts at 3, which puts the
    // selection on the last visible row.
    if (rows > 0 && selected_ - scroll_offset_ >= rows) {
        return selected_ - rows + 1;
    }
    return scroll_offset_;
}

void FilePicker::enter(std::filesystem::path dir) {
    current_dir_ = std::move(dir);
    refresh();
}

std::optional<std::filesystem::path> FilePicker::handle_key(const termui::KeyEvent& key) {
    if (is_up(key) || is_down(key)) {
        // Carry on from the window the user saw.
        scroll_offset_ = window_start(list_rows_);
        if (is_up(key) && selected_ > 0) {
            --selected_;
        } else if (is_down(key) && selected_ + 1 < entries_.size()) {
            ++selected_;
        }
        scroll_offset_ = window_start(list_rows_);
    } else if (key.code == termui::KeyCode::Enter && !entries_.empty()) {
        const FileEntry& entry = entries_[selected_];
        if (!entry.is_dir) {
            return entry.path;
        }
        enter(entry.path);
    } else if (key.code == termui::KeyCode::Backspace) {
        // At the root or on the empty path there is no parent, so Backspace does nothing.
        if (auto parent = lexical_parent(current_dir_)) {
            enter(std::move(*parent));
        }
    }
    return std::nullopt;
}

}  // namespace kelvo::cli
