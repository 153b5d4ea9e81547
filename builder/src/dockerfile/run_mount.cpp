// The --mount option text of a RUN mount, in the form buildah reads.

#include "kelvo/builder/dockerfile/run_mount.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::builder {

namespace {

// Writes "key=value" only when the option is set, so an unset option leaves nothing in the spec.
void add_if(std::vector<std::string>& parts, std::string_view key,
            const std::optional<std::string>& value) {
    if (value) {
        parts.push_back(fmt::format("{}={}", key, *value));
    }
}

void add_ownership(std::vector<std::string>& parts, const MountOwnership& ownership) {
    if (ownership.mode) {
        // {:#o} prints octal with a leading 0; for example, a mode of 493 becomes "mode=0755".
        parts.push_back(fmt::format("mode={:#o}", *ownership.mode));
    }
    if (ownership.uid) {
        parts.push_back(fmt::format("uid={}", *ownership.uid));
    }
    if (ownership.gid) {
        parts.push_back(fmt::format("gid={}", *ownership.gid));
    }
}

}  // namespace

// Joins with commas the options of whichever mount kind `kind` holds. Type and target (or id) come
// first, and then each kind's options in a fixed order. For example, a read-only bind of /src with
// source "." gives "type=bind,target=/src,source=.,ro".
std::string RunMount::mount_spec() const {
    std::vector<std::string> parts;
    std::visit(Overloaded{
                   [&](const Bind& m) {
                       parts.push_back("type=bind,target=" + m.target);
                       add_if(parts, "source", m.source);
                       add_if(parts, "from", m.from);
                       if (m.readonly) {
                           parts.emplace_back("ro");
                       }
                   },
                   [&](const Cache& m) {
                       parts.push_back("type=cache,target=" + m.target);
                       add_if(parts, "id", m.id);
                       // Locked is buildah's default and is left out.
                       if (m.sharing == CacheSharing::Shared) {
                           parts.emplace_back("sharing=shared");
                       } else if (m.sharing == CacheSharing::Private) {
                           parts.emplace_back("sharing=private");
                       }
                       if (m.readonly) {
                           parts.emplace_back("ro");
                       }
                       // For a cache mount, from and source follow sharing and ro. This order
                       // differs from the bind case above.
                       add_if(parts, "from", m.from);
                       add_if(parts, "source", m.source);
                       add_ownership(parts, m.ownership);
                   },
                   [&](const Tmpfs& m) {
                       parts.push_back("type=tmpfs,target=" + m.target);
                       if (m.size) {
                           parts.push_back(fmt::format("tmpfs-size={}", *m.size));
                       }
                   },
                   [&](const Secret& m) {
                       parts.push_back("type=secret,id=" + m.id);
                       // An empty target is left out rather than written as "target=".
                       if (!m.target.empty()) {
                           parts.push_back("target=" + m.target);
                       }
                       if (m.required) {
                           parts.emplace_back("required");
                       }
                       add_if(parts, "env", m.env);
                       add_ownership(parts, m.ownership);
                   },
                   [&](const Ssh& m) {
                       // An ssh mount has no target up front, and its id, when set, comes before
                       // target. With nothing set, the spec is just "type=ssh".
                       parts.emplace_back("type=ssh");
                       add_if(parts, "id", m.id);
                       if (!m.target.empty()) {
                           parts.push_back("target=" + m.target);
                       }
                       if (m.required) {
                           parts.emplace_back("required");
                       }
                       add_ownership(parts, m.ownership);
                   },
               },
               kind);
    // The pieces are joined with "," and no trailing separator; a single piece is returned as it
    // is.
    return fmt::format("{}", fmt::join(parts, ","));
}

}  // namespace kelvo::builder
