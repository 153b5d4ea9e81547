#pragma once
// Readers of the values that have more than one accepted shape.
//
// Each shape is tried in turn on the value as it stands; the first that fits wins. While
// trying, only a YAML string counts as text and only an integer from 0 to 65535 as a port.
// Whatever makes every shape fail, the message is that no shape fits ("data did not match any
// variant of untagged enum KCommand"), unless the document was refused as a whole.

#include <optional>

#include "kelvo/builder/kimage/types.hpp"
#include "yaml_filler.hpp"

namespace kelvo::builder::kimage::yaml {

// A text is the shell form, a list of texts the exec form.
Filled<KCommand> read_command(Filler& filler, NodeId id);
Filled<std::optional<KCommand>> read_optional_command(Filler& filler, NodeId id);

// A text is one source, a list of texts several.
Filled<std::optional<KCopySources>> read_optional_copy_sources(Filler& filler, NodeId id);

// A port number, or a list whose elements are each a port number or a "port/protocol" text.
Filled<std::optional<KExpose>> read_optional_expose(Filler& filler, NodeId id);

// A text is the context directory; a mapping is the full form, which skips keys it does not
// know and reads `context` as another name of `workdir`.
Filled<std::optional<KBuildContext>> read_optional_build_context(Filler& filler, NodeId id);

}  // namespace kelvo::builder::kimage::yaml
