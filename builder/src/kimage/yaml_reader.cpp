/*
 * Describes each KImagefile record as a table of keys and readers and reads a whole document into
 * a KImage. read_kimage parses the text into a tree, builds one Filler over it and reads the root
 * with kImage. Each table entry passes its value to a reader that may read a nested record, list
 * or multi-shape value through the same Filler, so the budget and the path are shared by the whole
 * walk. Which combinations of keys make sense is left to validate_kimage; this code checks only
 * shapes, unknown and repeated keys, and required fields.
 */
#include "kelvo/builder/kimage/yaml_reader.hpp"

#include <array>
#include <unordered_map>
#include <utility>

#include "kimage_alternatives.hpp"
#include "yaml_filler.hpp"
#include "yaml_record.hpp"
#include "yaml_tree.hpp"
#include "yaml_values.hpp"

namespace kelvo::builder::kimage {
namespace {

using namespace yaml;

// target is the only required key. Every other field, readonly included, keeps the
// value-initialised default of the record when its key is absent.
constexpr std::array<FieldSpec<KCacheMount>, 4> kCacheMountFields{{
    {.key = "target", .read = &into<&KCacheMount::target, read_text>, .required = true},
    {.key = "id", .read = &into<&KCacheMount::id, read_optional_text>},
    {.key = "sharing", .read = &into<&KCacheMount::sharing, read_optional_text>},
    {.key = "readonly", .read = &into<&KCacheMount::readonly, read_flag>},
}};

constexpr RecordSpec<KCacheMount> kCacheMount{.expected = "struct KCacheMount",
                                              .fields = kCacheMountFields};

Filled<KCacheMount> read_cache_mount(Filler& filler, NodeId id) {
    return read_record(filler, id, kCacheMount);
}

Filled<std::vector<KCacheMount>> read_cache_mounts(Filler& filler, NodeId id) {
    return read_list<KCacheMount>(filler, id, read_cache_mount);
}

// cmd is required and accepts the shell or exec form through read_command. The timing values are
// kept as text and are not parsed here.
constexpr std::array<FieldSpec<KHealthcheck>, 5> kHealthcheckFields{{
    {.key = "cmd", .read = &into<&KHealthcheck::cmd, read_command>, .required = true},
    {.key = "interval", .read = &into<&KHealthcheck::interval, read_optional_text>},
    {.key = "timeout", .read = &into<&KHealthcheck::timeout, read_optional_text>},
    {.key = "start_period", .read = &into<&KHealthcheck::start_period, read_optional_text>},
    {.key = "retries", .read = &into<&KHealthcheck::retries, read_optional_u32>},
}};

constexpr RecordSpec<KHealthcheck> kHealthcheck{.expected = "struct KHealthcheck",
                                                .fields = kHealthcheckFields};

Filled<KHealthcheck> read_healthcheck(Filler& filler, NodeId id) {
    return read_record(filler, id, kHealthcheck);
}

Filled<std::optional<KHealthcheck>> read_optional_healthcheck(Filler& filler, NodeId id) {
    return read_optional<KHealthcheck>(filler, id, read_healthcheck);
}

// No field is required, so a wasm mapping without target leaves target at the record's default.
constexpr std::array<FieldSpec<KWasmConfig>, 5> kWasmFields{{
    {.key = "target", .read = &into<&KWasmConfig::target, read_text>},
    {.key = "optimize", .read = &into<&KWasmConfig::optimize, read_flag>},
    {.key = "language", .read = &into<&KWasmConfig::language, read_optional_text>},
    {.key = "wit", .read = &into<&KWasmConfig::wit, read_optional_text>},
    {.key = "output", .read = &into<&KWasmConfig::output, read_optional_text>},
}};

constexpr RecordSpec<KWasmConfig> kWasm{.expected = "struct KWasmConfig", .fields = kWasmFields};

Filled<KWasmConfig> read_wasm(Filler& filler, NodeId id) {
    return read_record(filler, id, kWasm);
}

Filled<std::optional<KWasmConfig>> read_optional_wasm(Filler& filler, NodeId id) {
    return read_optional<KWasmConfig>(filler, id, read_wasm);
}

// All six instruction keys are optional here, so a step may carry several instructions or none;
// validate_step enforces exactly one and limits the copy-only modifiers. An absent cache key
// leaves the vector empty.
constexpr std::array<FieldSpec<KStep>, 11> kStepFields{{
    {.key = "run", .read = &into<&KStep::run, read_optional_command>},
    {.key = "copy", .read = &into<&KStep::copy, read_optional_copy_sources>},
    {.key = "add", .read = &into<&KStep::add, read_optional_copy_sources>},
    {.key = "env", .read = &into<&KStep::env, read_optional_map>},
    {.key = "workdir", .read = &into<&KStep::workdir, read_optional_text>},
    {.key = "user", .read = &into<&KStep::user, read_optional_text>},
    {.key = "to", .read = &into<&KStep::to, read_optional_text>},
    {.key = "from", .read = &into<&KStep::from, read_optional_text>},
    {.key = "owner", .read = &into<&KStep::owner, read_optional_text>},
    {.key = "chmod", .read = &into<&KStep::chmod, read_optional_text>},
    {.key = "cache", .read = &into<&KStep::cache, read_cache_mounts>},
}};

constexpr RecordSpec<KStep> kStep{.expected = "struct KStep", .fields = kStepFields};

Filled<KStep> read_step(Filler& filler, NodeId id) {
    return read_record(filler, id, kStep);
}

Filled<std::vector<KStep>> read_steps(Filler& filler, NodeId id) {
    return read_list<KStep>(filler, id, read_step);
}

// base is plain text, while build takes either the path form or the full form. The rule that
// exactly one of them is set is enforced by validation, not here.
constexpr std::array<FieldSpec<KStage>, 15> kStageFields{{
    {.key = "base", .read = &into<&KStage::base, read_optional_text>},
    {.key = "build", .read = &into<&KStage::build, read_optional_build_context>},
    {.key = "platform", .read = &into<&KStage::platform, read_optional_text>},
    {.key = "args", .read = &into<&KStage::args, read_map>},
    {.key = "env", .read = &into<&KStage::env, read_map>},
    {.key = "workdir", .read = &into<&KStage::workdir, read_optional_text>},
    {.key = "steps", .read = &into<&KStage::steps, read_steps>},
    {.key = "labels", .read = &into<&KStage::labels, read_map>},
    {.key = "expose", .read = &into<&KStage::expose, read_optional_expose>},
    {.key = "user", .read = &into<&KStage::user, read_optional_text>},
    {.key = "entrypoint", .read = &into<&KStage::entrypoint, read_optional_command>},
    {.key = "cmd", .read = &into<&KStage::cmd, read_optional_command>},
    {.key = "volumes", .read = &into<&KStage::volumes, read_text_list>},
    {.key = "healthcheck", .read = &into<&KStage::healthcheck, read_optional_healthcheck>},
    {.key = "stopsignal", .read = &into<&KStage::stopsignal, read_optional_text>},
}};

constexpr RecordSpec<KStage> kStage{.expected = "struct KStage", .fields = kStageFields};

// A repeated stage name keeps the place of its first occurrence and the content of its last.
Filled<KStageMap> read_stage_map(Filler& filler, NodeId id) {
    // The stages are filled as a sequence of name–stage pairs indexed by position, so the mapping
    // is read by hand instead of by read_record.
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    const Node& node = **entered;
    if (node.kind != NodeKind::Mapping) {
        return std::unexpected(filler.type_error(node, "a map"));
    }
    KStageMap stages;
    std::unordered_map<std::string, std::size_t> position;
    // Keys and values alternate in children, and the condition i + 1 < size stops before a key
    // that has no value.
    for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
        auto name = read_text(filler, node.children[i]);
        if (!name) {
            return std::unexpected(std::move(name.error()));
        }
        // The path step views the key text owned by the tree rather than name, because name is
        // moved into stages while the step is still alive. The step starts after the key is read,
        // so a bad key is reported without it.
        Filler::PathStep step(filler, filler.node(node.children[i]).value);
        auto stage = read_record(filler, node.children[i + 1], kStage);
        if (!stage) {
            return std::unexpected(std::move(stage.error()));
        }
        // position maps each name to its index in stages. For the keys a, b, a, the map gets a→0
        // and b→1, and the second a overwrites stages[0].second.
        auto [found, added] = position.try_emplace(*name, stages.size());
        if (added) {
            stages.emplace_back(std::move(*name), std::move(*stage));
        } else {
            stages[found->second].second = std::move(*stage);
        }
    }
    return stages;
}

Filled<std::optional<KStageMap>> read_optional_stage_map(Filler& filler, NodeId id) {
    return read_optional<KStageMap>(filler, id, read_stage_map);
}

// Fields whose key is absent keep their value-initialised default. This includes steps, env,
// labels, volumes and args, which are read without an optional wrapper.
constexpr std::array<FieldSpec<KImage>, 19> kImageFields{{
    {.key = "version", .read = &into<&KImage::version, read_optional_text>},
    {.key = "runtime", .read = &into<&KImage::runtime, read_optional_text>},
    {.key = "base", .read = &into<&KImage::base, read_optional_text>},
    {.key = "build", .read = &into<&KImage::build, read_optional_build_context>},
    {.key = "steps", .read = &into<&KImage::steps, read_steps>},
    {.key = "platform", .read = &into<&KImage::platform, read_optional_text>},
    {.key = "stages", .read = &into<&KImage::stages, read_optional_stage_map>},
    {.key = "wasm", .read = &into<&KImage::wasm, read_optional_wasm>},
    {.key = "env", .read = &into<&KImage::env, read_map>},
    {.key = "workdir", .read = &into<&KImage::workdir, read_optional_text>},
    {.key = "expose", .read = &into<&KImage::expose, read_optional_expose>},
    {.key = "cmd", .read = &into<&KImage::cmd, read_optional_command>},
    {.key = "entrypoint", .read = &into<&KImage::entrypoint, read_optional_command>},
    {.key = "user", .read = &into<&KImage::user, read_optional_text>},
    {.key = "labels", .read = &into<&KImage::labels, read_map>},
    {.key = "volumes", .read = &into<&KImage::volumes, read_text_list>},
    {.key = "healthcheck", .read = &into<&KImage::healthcheck, read_optional_healthcheck>},
    {.key = "stopsignal", .read = &into<&KImage::stopsignal, read_optional_text>},
    {.key = "args", .read = &into<&KImage::args, read_map>},
}};

constexpr RecordSpec<KImage> kImage{.expected = "struct KImage", .fields = kImageFields};

}  // namespace

std::expected<KImage, LocatedError> read_kimage(std::string_view text) {
    auto tree = parse_tree(text);
    if (!tree) {
        return std::unexpected(std::move(tree.error()));
    }
    // The filler keeps a reference to *tree, which stays alive for the whole read.
    Filler filler(*tree);
    auto image = read_record(filler, tree->root, kImage);
    if (!image) {
        // Only the located error is kept. Whether it was a budget refusal no longer matters once
        // the whole read has failed.
        return std::unexpected(std::move(image.error().error));
    }
    return std::move(*image);
}

}  // namespace kelvo::builder::kimage
