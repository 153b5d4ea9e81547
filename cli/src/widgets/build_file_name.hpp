#pragma once
// Which names the file picker marks as likely build files.

#include <string_view>

namespace kelvo::cli {

// After full lower-casing: contains "dockerfile", "kimagefile" or "containerfile", or ends
// with ".yml" or ".yaml".
bool is_build_file_name(std::string_view name);

}  // namespace kelvo::cli
