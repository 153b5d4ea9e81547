/*
 * Reads the KImagefile values that accept more than one shape, trying each shape in a fixed order
 * and keeping the first that fits. Each of these readers opens a Filler::Trial, so everything read
 * beneath it follows the stricter trial rules. Shapes other than a plain text go through attempt,
 * which turns an ordinary failure into "does not fit" but passes a refusal of the whole document
 * straight through. When no shape fits, the inner messages are dropped and no_variant reports the
 * value itself. The read_optional_* functions at the end are the entry points the field tables
 * use.
 */
#include "kimage_alternatives.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "yaml_record.hpp"
#include "yaml_scalar.hpp"
#include "yaml_values.hpp"

namespace kelvo::builder::kimage::yaml {
namespace {

// One shape's outcome: its value, none when it does not fit, or a refusal of the document.
template <typename T>
Filled<std::optional<T>> attempt(Filled<T> shape) {
    if (shape) {
        return std::optional<T>(std::move(*shape));
    }
    // A spent reading budget refuses the whole document, so it is returned as an error rather than
    // as "no fit". Otherwise the caller would try the next shape and replace the refusal with a
    // no-variant message.
    if (shape.error().limit) {
        return std::unexpected(std::move(shape.error()));
    }
    return std::optional<T>();
}

FillError no_variant(const Filler& filler, NodeId id, std::string_view type) {
    return filler.error(filler.node(id),
                        fmt::format("data did not match any variant of untagged enum {}", type));
}

// Shapes that are a text or a list of texts, as KCommand and KCopySources are.
template <typename Alternative, typename TextShape, typename ListShape>
Filled<Alternative> read_text_or_list(Filler& filler, NodeId id, std::string_view type) {
    // The guard keeps trying() true until the function returns, whichever shape wins, and then
    // restores the outer value.
    Filler::Trial trial(filler);
    // Checked before entering, so a value that is no text is charged once, by the list trial.
    if (is_string(filler.node(id))) {
        // A failure of the text shape, such as a spent budget, is returned as it is, because no
        // other shape applies to a string.
        auto text = read_text(filler, id);
        if (!text) {
            return std::unexpected(std::move(text.error()));
        }
        return TextShape{std::move(*text)};
    }
    auto list = attempt(read_text_list(filler, id));
    if (!list) {
        return std::unexpected(std::move(list.error()));
    }
    if (*list) {
        return ListShape{std::move(**list)};
    }
    // The list shape failed without a limit refusal, so its own message gives way to one about the
    // whole value.
    return std::unexpected(no_variant(filler, id, type));
}

Filled<KCopySources> read_copy_sources(Filler& filler, NodeId id) {
    return read_text_or_list<KCopySources, KCopySources::Single, KCopySources::Multiple>(
        filler, id, "KCopySources");
}

Filled<KPortSpec> read_port_spec(Filler& filler, NodeId id) {
    // The node is entered first, so an element is charged even when it fits neither shape.
    auto entered = filler.enter(id);
    if (!entered) {
        return std::unexpected(std::move(entered.error()));
    }
    // The port number is tried before text, so a scalar that reads as a port becomes Number.
    // Anything else must be a string and is kept as raw text, such as "80/udp", which is split
    // later.
    if (auto port = port_number(**entered)) {
        return KPortSpec::Number{*port};
    }
    if (is_string(**entered)) {
        return KPortSpec::Text{(*entered)->value};
    }
    return std::unexpected(no_variant(filler, id, "KPortSpec"));
}

Filled<KExpose> read_expose(Filler& filler, NodeId id) {
    Filler::Trial trial(filler);
    // This check comes before entering, so a value that is not a port is charged only once, by the
    // list trial.
    if (auto port = port_number(filler.node(id))) {
        if (auto entered = filler.enter(id); !entered) {
            return std::unexpected(std::move(entered.error()));
        }
        return KExpose::Port{*port};
    }
    auto list = attempt(read_list<KPortSpec>(filler, id, read_port_spec));
    if (!list) {
        return std::unexpected(std::move(list.error()));
    }
    if (*list) {
        return KExpose::List{std::move(**list)};
    }
    return std::unexpected(no_variant(filler, id, "KExpose"));
}

using Full = KBuildContext::Full;

constexpr std::array<FieldSpec<Full>, 4> kFullFields{{
    {.key = "workdir", .read = &into<&Full::workdir, read_optional_text>},
    {.key = "context", .read = &into<&Full::workdir, read_optional_text>, .same_as = "workdir"},
    {.key = "file", .read = &into<&Full::file, read_optional_text>},
    {.key = "args", .read = &into<&Full::args, read_map>},
}};

// Unknown keys are skipped. Because context is tied to workdir by same_as, giving both keys is a
// duplicate field.
constexpr RecordSpec<Full> kFull{
    .expected = "struct variant KBuildContext::Full", .fields = kFullFields, .skip_unknown = true};

Filled<KBuildContext> read_build_context(Filler& filler, NodeId id) {
    Filler::Trial trial(filler);
    if (is_string(filler.node(id))) {
        auto text = read_text(filler, id);
        if (!text) {
            return std::unexpected(std::move(text.error()));
        }
        return KBuildContext::Path{std::move(*text)};
    }
    // Under the trial, read_record does not take an empty plain value as an empty record, so only
    // a real mapping gives the full form.
    auto full = attempt(read_record(filler, id, kFull));
    if (!full) {
        return std::unexpected(std::move(full.error()));
    }
    if (*full) {
        return std::move(**full);
    }
    return std::unexpected(no_variant(filler, id, "KBuildContext"));
}

}  // namespace

Filled<KCommand> read_command(Filler& filler, NodeId id) {
    return read_text_or_list<KCommand, KCommand::Shell, KCommand::Exec>(filler, id, "KCommand");
}

Filled<std::optional<KCommand>> read_optional_command(Filler& filler, NodeId id) {
    return read_optional<KCommand>(filler, id, read_command);
}

Filled<std::optional<KCopySources>> read_optional_copy_sources(Filler& filler, NodeId id) {
    return read_optional<KCopySources>(filler, id, read_copy_sources);
}

Filled<std::optional<KExpose>> read_optional_expose(Filler& filler, NodeId id) {
    return read_optional<KExpose>(filler, id, read_expose);
}

Filled<std::optional<KBuildContext>> read_optional_build_context(Filler& filler, NodeId id) {
    return read_optional<KBuildContext>(filler, id, read_build_context);
}

}  // namespace kelvo::builder::kimage::yaml
