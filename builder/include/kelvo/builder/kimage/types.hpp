#pragma once
// The records a KImagefile is read into. Plain values; `parse_kimagefile` is their producer.
//
// Optional fields are absent when the file does not give them (or gives null); an absent
// value is distinct from an empty text, list or map. Values that have several accepted shapes
// record which shape was given.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"

namespace kelvo::builder::kimage {

using KStringMap = std::map<std::string, std::string>;

// `run`, `cmd`, `entrypoint` and a health check's `cmd`.
struct KCommand {
    struct Shell {
        std::string value;
        bool operator==(const Shell&) const = default;
    };
    struct Exec {
        std::vector<std::string> value;
        bool operator==(const Exec&) const = default;
    };

    using Kind = std::variant<Shell, Exec>;

    KCommand() = default;
    template <AlternativeOf<Kind> V>
    KCommand(V value) : kind(std::move(value)) {}

    bool operator==(const KCommand&) const = default;

    Kind kind;
};

// The sources of a `copy` or `add` step: one text or a list of texts.
struct KCopySources {
    struct Single {
        std::string value;
        bool operator==(const Single&) const = default;
    };
    struct Multiple {
        std::vector<std::string> value;
        bool operator==(const Multiple&) const = default;
    };

    using Kind = std::variant<Single, Multiple>;

    KCopySources() = default;
    template <AlternativeOf<Kind> V>
    KCopySources(V value) : kind(std::move(value)) {}

    bool operator==(const KCopySources&) const = default;

    Kind kind;
};

// One element of an `expose` list: a TCP port number, or "port/protocol" checked at
// conversion.
struct KPortSpec {
    struct Number {
        std::uint16_t value;
        bool operator==(const Number&) const = default;
    };
    struct Text {
        std::string value;
        bool operator==(const Text&) const = default;
    };

    using Kind = std::variant<Number, Text>;

    KPortSpec() = default;
    template <AlternativeOf<Kind> V>
    KPortSpec(V value) : kind(std::move(value)) {}

    bool operator==(const KPortSpec&) const = default;

    Kind kind;
};

// `expose`: a single port may only be given as a number; anything else stands in a list.
struct KExpose {
    struct Port {
        std::uint16_t value;
        bool operator==(const Port&) const = default;
    };
    struct List {
        std::vector<KPortSpec> value;
        bool operator==(const List&) const = default;
    };

    using Kind = std::variant<Port, List>;

    KExpose() = default;
    template <AlternativeOf<Kind> V>
    KExpose(V value) : kind(std::move(value)) {}

    bool operator==(const KExpose&) const = default;

    Kind kind;
};

// `build`: a nested build whose image becomes a base, given as its context directory or in
// full.
struct KBuildContext {
    struct Path {
        std::string value;
        bool operator==(const Path&) const = default;
    };
    struct Full {
        std::optional<std::string> workdir{};  // also read from the key `context`
        std::optional<std::string> file{};
        KStringMap args{};
        bool operator==(const Full&) const = default;
    };

    using Kind = std::variant<Path, Full>;

    KBuildContext() = default;
    template <AlternativeOf<Kind> V>
    KBuildContext(V value) : kind(std::move(value)) {}

    bool operator==(const KBuildContext&) const = default;

    Kind kind;
};

struct KCacheMount {
    std::string target{};
    std::optional<std::string> id{};
    std::optional<std::string> sharing{};  // "shared" or "private"; anything else means locked
    bool readonly = false;
    bool operator==(const KCacheMount&) const = default;
};

struct KHealthcheck {
    KCommand cmd{};
    std::optional<std::string> interval{};  // durations, parsed at conversion
    std::optional<std::string> timeout{};
    std::optional<std::string> start_period{};
    std::optional<std::uint32_t> retries{};
    bool operator==(const KHealthcheck&) const = default;
};

// Read and kept, but no build acts on it.
struct KWasmConfig {
    std::string target = "preview2";
    bool optimize = false;
    std::optional<std::string> language{};
    std::optional<std::string> wit{};
    std::optional<std::string> output{};
    bool operator==(const KWasmConfig&) const = default;
};

// One step: exactly one of the instruction fields `run` to `user`, plus modifiers that fit it.
struct KStep {
    std::optional<KCommand> run{};
    std::optional<KCopySources> copy{};
    std::optional<KCopySources> add{};
    std::optional<KStringMap> env{};  // an empty map still counts as an instruction
    std::optional<std::string> workdir{};
    std::optional<std::string> user{};
    std::optional<std::string> to{};
    std::optional<std::string> from{};
    std::optional<std::string> owner{};
    std::optional<std::string> chmod{};
    std::vector<KCacheMount> cache{};
    bool operator==(const KStep&) const = default;
};

struct KStage {
    std::optional<std::string> base{};  // an image reference or another stage's name
    std::optional<KBuildContext> build{};
    std::optional<std::string> platform{};
    KStringMap args{};  // an empty value means no default
    KStringMap env{};
    std::optional<std::string> workdir{};
    std::vector<KStep> steps{};
    KStringMap labels{};
    std::optional<KExpose> expose{};
    std::optional<std::string> user{};
    std::optional<KCommand> entrypoint{};
    std::optional<KCommand> cmd{};
    std::vector<std::string> volumes{};
    std::optional<KHealthcheck> healthcheck{};
    std::optional<std::string> stopsignal{};
    bool operator==(const KStage&) const = default;
};

// Stages in the order their names first appear in the document.
using KStageMap = std::vector<std::pair<std::string, KStage>>;

// The whole file. Which of `runtime`, `base`, `build`, `stages` and `wasm` is present
// chooses the build mode.
struct KImage {
    std::optional<std::string> version{};
    std::optional<std::string> runtime{};
    std::optional<std::string> base{};
    std::optional<KBuildContext> build{};
    std::vector<KStep> steps{};
    std::optional<std::string> platform{};
    std::optional<KStageMap> stages{};
    std::optional<KWasmConfig> wasm{};
    KStringMap env{};
    std::optional<std::string> workdir{};
    std::optional<KExpose> expose{};
    std::optional<KCommand> cmd{};
    std::optional<KCommand> entrypoint{};
    std::optional<std::string> user{};
    KStringMap labels{};
    std::vector<std::string> volumes{};
    std::optional<KHealthcheck> healthcheck{};
    std::optional<std::string> stopsignal{};
    KStringMap args{};  // declared before every stage; an empty value means no default
    bool operator==(const KImage&) const = default;
};

}  // namespace kelvo::builder::kimage
