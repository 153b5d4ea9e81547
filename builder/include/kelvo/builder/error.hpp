#pragma once
// The library's single error type. Every fallible operation returns Result<T>.

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::builder {

// An input/output failure: either one the operating system reported (shown with its error
// number) or one this system describes in words.
class IoError {
  public:
    // The operating-system error `errno_value`.
    static IoError from_errno(int errno_value);
    // System and generic codes count as operating-system errors; any other category is
    // shown by its own message.
    static IoError from_error_code(std::error_code code);
    // An error of the given kind whose whole display text is `message`.
    static IoError with_message(std::string message, std::errc kind = std::errc::io_error);

    const std::error_code& code() const { return code_; }
    // The errno value when the operating system reported the error.
    std::optional<int> os_error() const;
    // "No such file or directory (os error 2)", or the message given.
    std::string message() const;

    bool operator==(const IoError&) const = default;

  private:
    IoError(std::error_code code, std::string text, bool from_os)
        : code_(code), text_(std::move(text)), from_os_(from_os) {}

    std::error_code code_;
    std::string text_;
    bool from_os_ = false;
};

class BuildError {
  public:
    struct DockerfileParse {
        std::size_t line = 0;
        std::string message{};
        std::size_t column = 0;  // in characters from 1; 0 when the error is about the line
        bool operator==(const DockerfileParse&) const = default;
    };
    struct ContextRead {
        std::filesystem::path path{};
        IoError source;
        bool operator==(const ContextRead&) const = default;
    };
    struct PathEscape {
        std::filesystem::path path{};
        // The directory it must stay in, when it is not the build context itself.
        std::filesystem::path boundary{};
        bool operator==(const PathEscape&) const = default;
    };
    struct FileIgnored {
        std::filesystem::path path{};
        bool operator==(const FileIgnored&) const = default;
    };
    struct StageNotFound {
        std::string name{};
        bool operator==(const StageNotFound&) const = default;
    };
    struct RunFailed {
        std::string command{};
        std::int32_t exit_code = 0;
        bool operator==(const RunFailed&) const = default;
    };
    struct LayerCreate {
        std::string message{};
        bool operator==(const LayerCreate&) const = default;
    };
    struct CacheError {
        std::string message{};
        bool operator==(const CacheError&) const = default;
    };
    struct RegistryError {
        std::string message{};
        bool operator==(const RegistryError&) const = default;
    };
    struct Io {
        IoError error;
        bool operator==(const Io&) const = default;
    };
    struct VariableExpansion {
        std::string message{};
        std::size_t line = 0;  // of the build file, from 1; 0 when unknown
        bool operator==(const VariableExpansion&) const = default;
    };
    struct InvalidInstruction {
        std::string instruction{};
        std::string reason{};
        std::size_t line = 0;  // of the build file, from 1; 0 when unknown
        bool operator==(const InvalidInstruction&) const = default;
    };
    struct BuildahExecution {
        std::string command{};
        std::int32_t exit_code = 0;
        std::string stderr_text{};  // `stderr` is a macro of <cstdio>
        bool operator==(const BuildahExecution&) const = default;
    };
    struct ContextTooLarge {
        std::uint64_t size = 0;
        std::uint64_t max = 0;
        bool operator==(const ContextTooLarge&) const = default;
    };
    struct BaseImageNotFound {
        std::string image{};
        bool operator==(const BaseImageNotFound&) const = default;
    };
    struct CircularDependency {
        std::vector<std::string> stages{};
        bool operator==(const CircularDependency&) const = default;
    };
    struct BuildahNotFound {
        std::string message{};
        bool operator==(const BuildahNotFound&) const = default;
    };
    struct KImagefileParse {
        std::string message{};
        bool operator==(const KImagefileParse&) const = default;
    };
    struct KImagefileValidation {
        std::string message{};
        bool operator==(const KImagefileValidation&) const = default;
    };
    struct Pipeline {
        std::string message{};
        bool operator==(const Pipeline&) const = default;
    };
    // The build's caller asked it to stop; what it had made is gone.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };

    using Kind =
        std::variant<DockerfileParse, ContextRead, PathEscape, FileIgnored, StageNotFound,
                     RunFailed, LayerCreate, CacheError, RegistryError, Io, VariableExpansion,
                     InvalidInstruction, BuildahExecution, ContextTooLarge, BaseImageNotFound,
                     CircularDependency, BuildahNotFound, KImagefileParse, KImagefileValidation,
                     Pipeline, Cancelled>;

    template <AlternativeOf<Kind> V>
    BuildError(V value) : kind(std::move(value)) {}

    // The operating-system error `errno_value` as an `Io` error.
    static BuildError from_errno(int errno_value) { return Io{IoError::from_errno(errno_value)}; }

    template <AlternativeOf<Kind> V>
    const V* get_if() const {
        return std::get_if<V>(&kind);
    }
    template <AlternativeOf<Kind> V>
    bool is() const {
        return std::holds_alternative<V>(kind);
    }

    // The one text of the error, shown to people and written to the log.
    std::string message() const;

    // The line of the build file the error is about, when it names one.
    std::optional<std::size_t> line() const;

    bool operator==(const BuildError&) const = default;

    Kind kind;
};

template <typename T>
using Result = std::expected<T, BuildError>;

}  // namespace kelvo::builder

template <>
struct fmt::formatter<kelvo::builder::BuildError> : fmt::formatter<std::string_view> {
    auto format(const kelvo::builder::BuildError& error, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(error.message(), context);
    }
};
