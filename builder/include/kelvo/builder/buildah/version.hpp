#pragma once
// Reading and comparing buildah version numbers.

#include <expected>
#include <string>
#include <string_view>

#include "kelvo/builder/buildah/install_error.hpp"

namespace kelvo::builder::buildah {

// The version in `buildah --version` output: the run of letters, digits, dots and dashes
// after the first "version" (any letter case) and blanks, without trailing dashes.
// "buildah version 1.33.7 (image-spec 1.1.0, …)" gives "1.33.7". A run without a dot fails
// with `VersionParse`.
std::expected<std::string, InstallError> parse_version(std::string_view output);

// Compares dotted numbers before any "-" ("1.28.0-dev" counts as 1.28.0); a longer list wins
// over its prefix, so 1.28 is below 1.28.0. A `version` that is not such a list is never
// enough; a `minimum` that is not one is always met.
bool version_at_least(std::string_view version, std::string_view minimum);

}  // namespace kelvo::builder::buildah
