#pragma once
// A Dockerfile record as text for tests: global arguments, then each stage's header line
// followed by the summary texts of its instructions, indented.
//   global Arg(ArgInstruction { name: "V", default: Some("1") })
//   stage 0 name="builder" base image="node" tag="20-alpine"
//     Workdir("/app")
//   stage 1 base stage="builder"

#include <fmt/format.h>

#include <string>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/dockerfile/summary.hpp"

namespace kelvo::builder::dockerfile::testing {

inline std::string render_base(const ImageRef& ref) {
    if (const auto* registry = std::get_if<ImageRef::Registry>(&ref.kind)) {
        std::string out = fmt::format("image=\"{}\"", registry->image);
        if (registry->tag) {
            out += fmt::format(" tag=\"{}\"", *registry->tag);
        }
        if (registry->digest) {
            out += fmt::format(" digest=\"{}\"", *registry->digest);
        }
        return out;
    }
    if (const auto* stage = std::get_if<ImageRef::Stage>(&ref.kind)) {
        return fmt::format("stage=\"{}\"", stage->name);
    }
    return ref.to_string();
}

inline std::string render(const Dockerfile& dockerfile) {
    std::string out;
    for (const auto& arg : dockerfile.global_args) {
        out += "global " + summary_text(Instruction{Instruction::Arg{arg}}) + "\n";
    }
    for (const auto& stage : dockerfile.stages) {
        out += fmt::format("stage {}", stage.index);
        if (stage.name) {
            out += fmt::format(" name=\"{}\"", *stage.name);
        }
        out += " base " + render_base(stage.base_image);
        if (stage.platform) {
            out += fmt::format(" platform=\"{}\"", *stage.platform);
        }
        out += "\n";
        for (const auto& instruction : stage.instructions) {
            out += "  " + summary_text(instruction) + "\n";
        }
    }
    return out;
}

}  // namespace kelvo::builder::dockerfile::testing
