// The message of each build error.

#include "kelvo/builder/error.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/platform/utf8.hpp"

namespace kelvo::builder {

namespace {

// ["a", "b \"c\""]: each name quoted, with its quotes and backslashes escaped.
std::string quoted_list(const std::vector<std::string>& names) {
    // Starts the bracket; an empty list yields "[]" because the loop never runs.
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A separator goes before every name except the first, so there is never a trailing comma.
        if (i > 0) {
            text += ", ";
        }
        text += '"';
        // Escaping goes byte by byte. Only the double quote and backslash bytes get a backslash in
        // front, so multi-byte UTF-8 characters pass through unchanged.
        for (const char c : names[i]) {
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
        }
        text += '"';
    }
    text += "]";
    return text;
}

}  // namespace

// Dispatches on the active alternative of kind, with one lambda per error type. Every lambda
// returns std::string so that std::visit has a single result type, which is why Cancelled wraps
// its literal in std::string.
std::string BuildError::message() const {
    return std::visit(
        Overloaded{
            [](const DockerfileParse& e) {
                if (e.column > 0) {
                    return fmt::format("Dockerfile parse error at line {}, column {}: {}", e.line,
                                       e.column, e.message);
                }
                return fmt::format("Dockerfile parse error at line {}: {}", e.line, e.message);
            },
            [](const ContextRead& e) {
                // The path is shown through path_to_display, and the cause text comes from
                // message() on the stored source error.
                return fmt::format("Failed to read build context at '{}': {}",
                                   platform::path_to_display(e.path), e.source.message());
            },
            [](const PathEscape& e) {
                // An empty boundary means the limit is the build context itself, which gives the
                // shorter wording below.
                if (!e.boundary.empty()) {
                    return fmt::format("Path escape attempt: '{}' lies outside '{}'",
                                       platform::path_to_display(e.path),
                                       platform::path_to_display(e.boundary));
                }
                return fmt::format("Path escape attempt: '{}' escapes build context",
                                   platform::path_to_display(e.path));
            },
            [](const FileIgnored& e) {
                return fmt::format("File '{}' is ignored by .dockerignore",
                                   platform::path_to_display(e.path));
            },
            [](const StageNotFound& e) {
                return fmt::format("Stage '{}' not found in Dockerfile", e.name);
            },
            [](const RunFailed& e) {
                return fmt::format("RUN command failed with exit code {}: {}", e.exit_code,
                                   e.command);
            },
            [](const LayerCreate& e) {
                return fmt::format("Failed to create layer: {}", e.message);
            },
            [](const CacheError& e) { return fmt::format("Cache error: {}", e.message); },
            [](const RegistryError& e) { return fmt::format("Registry error: {}", e.message); },
            [](const Io& e) { return fmt::format("IO error: {}", e.error.message()); },
            [](const VariableExpansion& e) {
                if (e.line > 0) {
                    return fmt::format("Variable expansion failed: line {}: {}", e.line, e.message);
                }
                return fmt::format("Variable expansion failed: {}", e.message);
            },
            [](const InvalidInstruction& e) {
                // As with variable expansion, a line of 0 drops the location and leaves just the
                // instruction and the reason.
                if (e.line > 0) {
                    return fmt::format("Invalid instruction '{}': line {}: {}", e.instruction,
                                       e.line, e.reason);
                }
                return fmt::format("Invalid instruction '{}': {}", e.instruction, e.reason);
            },
            [](const BuildahExecution& e) {
                // Killed from outside, buildah says nothing itself.
                if (e.exit_code == -1 && e.stderr_text.empty()) {
                    // Only an exit code of -1 together with empty stderr is read as an end by
                    // signal. A -1 with stderr text still takes the general format below.
                    return fmt::format("Buildah execution failed: {} (ended by a signal)",
                                       e.command);
                }
                return fmt::format("Buildah execution failed: {} (exit code {}): {}", e.command,
                                   e.exit_code, e.stderr_text);
            },
            [](const ContextTooLarge& e) {
                return fmt::format("Build context too large: {} bytes (max: {} bytes)", e.size,
                                   e.max);
            },
            [](const BaseImageNotFound& e) {
                return fmt::format("Base image not found: {}", e.image);
            },
            [](const CircularDependency& e) {
                // The stages are printed as a quoted list, so names that contain commas or quotes
                // stay unambiguous, for example ["a", "b"].
                return fmt::format("Circular dependency detected in multi-stage build: {}",
                                   quoted_list(e.stages));
            },
            [](const BuildahNotFound& e) {
                return fmt::format("Buildah not found: {}", e.message);
            },
            [](const KImagefileParse& e) {
                return fmt::format("KImagefile parse error: {}", e.message);
            },
            [](const KImagefileValidation& e) {
                return fmt::format("KImagefile validation error: {}", e.message);
            },
            [](const Pipeline& e) { return fmt::format("Pipeline error: {}", e.message); },
            [](const Cancelled&) { return std::string("Build cancelled by user"); },
        },
        kind);
}

// Only the three parse-related kinds carry a source line; every other kind gives nullopt.
std::optional<std::size_t> BuildError::line() const {
    std::size_t line = 0;
    if (const auto* parse = std::get_if<DockerfileParse>(&kind)) {
        line = parse->line;
    } else if (const auto* invalid = std::get_if<InvalidInstruction>(&kind)) {
        line = invalid->line;
    } else if (const auto* expansion = std::get_if<VariableExpansion>(&kind)) {
        line = expansion->line;
    }
    return line > 0 ? std::optional(line) : std::nullopt;
}

}  // namespace kelvo::builder
