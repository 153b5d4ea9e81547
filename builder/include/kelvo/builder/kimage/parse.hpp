#pragma once
// The single entry point for KImagefile text.

#include <string_view>

#include "kelvo/builder/error.hpp"
#include "kelvo/builder/kimage/types.hpp"

namespace kelvo::builder::kimage {

// Reads the text (yaml_reader.hpp) and checks it (validate.hpp). A reading failure is
// KImagefileParse with the reader's message, a broken rule KImagefileValidation. Port texts
// and durations are left to the conversion.
Result<KImage> parse_kimagefile(std::string_view text);

}  // namespace kelvo::builder::kimage
