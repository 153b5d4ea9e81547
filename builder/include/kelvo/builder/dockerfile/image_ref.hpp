#pragma once
// A reference to a base image: a registry image, a stage of the same build, or scratch.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::builder {

// Where unqualified image names resolve to by convention.
inline constexpr std::string_view kDefaultRegistry = "docker.io";

struct ImageRef {
    struct Registry {
        std::string image{};  // repository path, possibly behind a registry host and port
        std::optional<std::string> tag{};
        std::optional<std::string> digest{};
        bool operator==(const Registry&) const = default;
    };
    struct Stage {
        std::string name{};
        bool operator==(const Stage&) const = default;
    };
    struct Scratch {
        bool operator==(const Scratch&) const = default;
    };

    using Kind = std::variant<Registry, Stage, Scratch>;

    ImageRef() = default;
    template <AlternativeOf<Kind> V>
    ImageRef(V value) : kind(std::move(value)) {}

    // Never fails: anything but "scratch" (any case, blanks around) is a registry image.
    // "name@digest" splits at the last "@"; then "name:tag" splits off the tag unless the last
    // colon is a registry port, so "node:20@sha256:…" has both a tag and a digest.
    static ImageRef parse(std::string_view text);

    // As written: "scratch", the stage name, or image[:tag][@digest]; no default tag added.
    std::string to_string() const;

    // A copy whose registry image names its registry: "alpine" becomes
    // "docker.io/library/alpine", "org/app" becomes "docker.io/org/app"; images whose first
    // component has a dot or colon or is "localhost" already do. Stage and Scratch unchanged.
    ImageRef qualify() const;

    bool operator==(const ImageRef&) const = default;

    Kind kind = Scratch{};
};

}  // namespace kelvo::builder
