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

// The owner and permissions of what a mount creates; each unset one keeps buildah's default.
struct MountOwnership {
    std::optional<std::uint32_t> mode{};  // permission bits, written in octal
    std::optional<std::uint32_t> uid{};
    std::optional<std::uint32_t> gid{};
    bool operator==(const MountOwnership&) const = default;
};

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
        std::optional<std::string> from{};    // a stage or image whose files seed the cache
        std::optional<std::string> source{};  // the directory in `from` to mount
        MountOwnership ownership{};           // of a new cache directory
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
        std::optional<std::string> env{};  // an environment variable that holds the secret
        MountOwnership ownership{};        // of the secret file
        bool operator==(const Secret&) const = default;
    };
    struct Ssh {
        std::string target{};  // empty: none given
        std::optional<std::string> id{};
        bool required = false;
        MountOwnership ownership{};  // of the agent socket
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
