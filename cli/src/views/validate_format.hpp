#pragma once
// Telling a KImagefile from a Dockerfile by its name and its first words.

#include <string_view>

namespace kelvo::cli {

enum class BuildFileFormat { Dockerfile, KImagefile };

// KImagefile when the name contains "KImagefile", when its extension is "yaml" or "yml" (in
// those capitals), or when the text, past leading white space, starts with a top-level
// KImagefile key; any other file is a Dockerfile.
BuildFileFormat decide_format(std::string_view file_name, std::string_view text);

}  // namespace kelvo::cli
