#pragma once
// What a COPY or ADD from the build context takes, as one digest: the build cache's key for the
// step changes exactly when that changes.

#include <filesystem>
#include <string>
#include <vector>

#include "ignore_rules.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// Hex SHA-256 of the sources' texts and of every entry they take from `context` after `rules`,
// in path order: its path in the context, type, permission bits, a symlink's target and a
// file's content. Times, owners and entries not taken count for nothing. A source is relative
// to the context (a leading '/' too; "." or "/" is all of it) and may hold * ? [..] per path
// component; a directory gives its content, and an ignored directory only what exceptions bring
// back. Nothing outside the context is read: a source leaving it, through ".." or a symlink,
// counts as its text alone. A file that cannot be read is a ContextRead error.
Result<std::string> context_digest(const std::filesystem::path& context,
                                   const std::vector<std::string>& sources,
                                   const IgnoreRules& rules);

}  // namespace kelvo::builder
