#pragma once
// A mount that exists while one RUN executes, and its text for buildah's --mount option.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::builder {

// Locked is the default and is never written out.
enum class CacheSharing { Locked, Shared, Private };

struct RunMount {
    struct Bind {
        std::string target{};
        std::optional<std::string> source{};
        std::optional<std::string> from{};  // a stage or image that holds the source
        bool readonly = false;
        bool operator==(const Bind&) const = default;
    };
    struct Cache {
        std::string target{};
        std::optional<std::string> id{};
        CacheSharing sharing = CacheSharing::Locked;
        bool readonly = false;
        bool operator==(const Cache&) const = default;
    };
    struct Tmpfs {
        std::string target{};
        std::optional<std::uint64_t> size{};  // bytes
        bool operator==(const Tmpfs&) const = default;
    };
    struct Secret {
        std::string target{};  // empty: none given
        std::string id{};
        bool required = false;
        bool operator==(const Secret&) const = default;
    };
    struct Ssh {
        std::string target{};  // empty: none given
        std::optional<std::string> id{};
        bool required = false;
        bool operator==(const Ssh&) const = default;
    };

    using Kind = std::variant<Bind, Cache, Tmpfs, Secret, Ssh>;

    template <AlternativeOf<Kind> V>
    RunMount(V value) : kind(std::move(value)) {}

    // The option text after "--mount=", values verbatim: "type=cache,target=/root/.npm".
    std::string mount_spec() const;

    bool operator==(const RunMount&) const = default;

    Kind kind;
};

}  // namespace kelvo::builder
