/*
 * Wraps one of seven failure kinds in a variant, each alternative carrying its own details. Any
 * alternative converts implicitly into the error, and callers check which kind they hold with
 * get_if before reading its fields.
 */
#pragma once
// Why no usable buildah was found.

#include <string>
#include <utility>
#include <variant>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder::buildah {

class InstallError {
  public:
    struct NotFound {
        bool operator==(const NotFound&) const = default;
    };
    struct VersionTooOld {
        std::string found{};
        std::string required{};
        bool operator==(const VersionTooOld&) const = default;
    };
    struct UnsupportedPlatform {
        std::string os{};
        std::string arch{};
        bool operator==(const UnsupportedPlatform&) const = default;
    };
    struct DownloadFailed {
        std::string message{};
        bool operator==(const DownloadFailed&) const = default;
    };
    struct Io {
        IoError error;
        bool operator==(const Io&) const = default;
    };
    struct VersionParse {
        std::string message{};
        bool operator==(const VersionParse&) const = default;
    };
    struct ExecutionFailed {
        std::string message{};
        bool operator==(const ExecutionFailed&) const = default;
    };

    using Kind = std::variant<NotFound, VersionTooOld, UnsupportedPlatform, DownloadFailed, Io,
                              VersionParse, ExecutionFailed>;

    // Not explicit, so a function returning the error can return an alternative directly, such as
    // VersionTooOld{found, required}.
    template <AlternativeOf<Kind> V>
    InstallError(V value) : kind(std::move(value)) {}

    template <AlternativeOf<Kind> V>
    const V* get_if() const {
        // Null when the error holds a different kind; the pointer refers into `kind` and is valid
        // only while this object lives.
        return std::get_if<V>(&kind);
    }

    // `NotFound` adds the install guidance for this machine, read from its release files now.
    std::string message() const;

    // Equal only when both hold the same kind with equal fields.
    bool operator==(const InstallError&) const = default;

    Kind kind;
};

}  // namespace kelvo::builder::buildah
