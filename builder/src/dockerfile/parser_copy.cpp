// COPY and ADD: their flags, paths and heredoc files.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

#include "parser_instructions.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// A repeated flag counts once, as first given.
void set_first(std::optional<std::string>& field, const std::string& value) {
    // Only an empty field takes the value, so for --from=a --from=b the field stays "a".
    if (!field) {
        field = value;
    }
}

Result<bool> switch_value(std::string_view instruction, const syntax::Flag& flag) {
    // read_switch takes an empty value as on, so a bare --link gives true; a value in neither its
    // on nor its off set, such as "yes", becomes the error naming the flag and the value.
    if (const auto value = read_switch(flag.value)) {
        return *value;
    }
    return std::unexpected(invalid_instruction(
        instruction, fmt::format("invalid --{} value: {}", flag.name, flag.value)));
}

BuildError unknown_flag(std::string_view instruction, const syntax::Flag& flag) {
    return invalid_instruction(instruction, fmt::format("unknown flag: --{}", flag.name));
}

std::vector<HeredocFile> heredoc_files(const std::vector<syntax::Heredoc>& heredocs) {
    std::vector<HeredocFile> files;
    for (const auto& heredoc : heredocs) {
        // The last field is true unless the heredoc is marked quoted; files keep the order the
        // heredocs were written in.
        files.push_back(HeredocFile{heredoc.delimiter, heredoc.content(), !heredoc.quoted});
    }
    return files;
}

// The sources, the destination and the heredoc files, when there is a destination and at
// least one source or heredoc.
template <typename PathsNode, typename Payload>
Result<void> read_paths(std::string_view instruction, const PathsNode& node, Payload& payload) {
    // A path must exist for the destination, and paths plus heredocs must reach two: "COPY a"
    // fails, "COPY <<EOF /app" passes with no path sources, and heredocs with no path at all fail
    // on the first test.
    if (node.paths.empty() || node.paths.size() + node.heredocs.size() < 2) {
        return std::unexpected(invalid_instruction(
            instruction,
            fmt::format("{} requires at least one source and a destination", instruction)));
    }
    // For paths [a, b, /dst] the sources are a and b and the destination is /dst.
    payload.sources.assign(node.paths.begin(), node.paths.end() - 1);
    payload.destination = node.paths.back();
    payload.heredocs = heredoc_files(node.heredocs);
    return {};
}

}  // namespace

Converted convert_node(const syntax::CopyNode& node) {
    CopyInstruction copy;
    // Paths are read before any flag, so a missing source or destination is reported even when a
    // flag is also bad.
    if (auto read = read_paths("COPY", node, copy); !read) {
        return std::unexpected(std::move(read.error()));
    }
    for (const auto& flag : node.flags) {
        if (flag.name == "from") {
            set_first(copy.from, flag.value);
        } else if (flag.name == "chown") {
            set_first(copy.chown, flag.value);
        } else if (flag.name == "chmod") {
            set_first(copy.chmod, flag.value);
        } else if (flag.name == "exclude") {
            // Unlike the other value flags, every --exclude is kept, in the order given.
            copy.exclude.push_back(flag.value);
        } else if (flag.name == "link") {
            auto link = switch_value("COPY", flag);
            if (!link) {
                return std::unexpected(std::move(link.error()));
            }
            // A later --link overwrites an earlier one.
            copy.link = *link;
        } else {
            return std::unexpected(unknown_flag("COPY", flag));
        }
    }
    return Instruction{Instruction::Copy{std::move(copy)}};
}

Converted convert_node(const syntax::AddNode& node) {
    AddInstruction add;
    if (auto read = read_paths("ADD", node, add); !read) {
        return std::unexpected(std::move(read.error()));
    }
    for (const auto& flag : node.flags) {
        if (flag.name == "chown") {
            set_first(add.chown, flag.value);
        } else if (flag.name == "chmod") {
            set_first(add.chmod, flag.value);
        } else if (flag.name == "checksum") {
            set_first(add.checksum, flag.value);
        } else if (flag.name == "link" || flag.name == "keep-git-dir") {
            auto value = switch_value("ADD", flag);
            if (!value) {
                return std::unexpected(std::move(value.error()));
            }
            (flag.name == "link" ? add.link : add.keep_git_dir) = *value;
        } else {
            return std::unexpected(unknown_flag("ADD", flag));
        }
    }
    return Instruction{Instruction::Add{std::move(add)}};
}

}  // namespace kelvo::builder::dockerfile
