/*
 * Turns a KImagefile expose entry into one EXPOSE instruction per port. Numeric ports are written
 * as decimal text, and text entries are checked with the Dockerfile port reader, then kept exactly
 * as written. A single port gives a one-element list, and a list keeps its order. The first text
 * entry the reader rejects turns the whole result into a KImagefile validation error.
 */
#include <string>

#include "kelvo/builder/dockerfile/exposed_port.hpp"
#include "kelvo/builder/kimage/converter.hpp"

namespace kelvo::builder::kimage {

Result<std::vector<Instruction>> expose_instructions(const KExpose& expose) {
    if (const auto* port = std::get_if<KExpose::Port>(&expose.kind)) {
        return std::vector<Instruction>{Instruction::Expose{{std::to_string(port->value)}}};
    }
    std::vector<Instruction> instructions;
    for (const auto& port_text : std::get<KExpose::List>(expose.kind).value) {
        if (const auto* number = std::get_if<KPortSpec::Number>(&port_text.kind)) {
            instructions.push_back(Instruction::Expose{{std::to_string(number->value)}});
            continue;
        }
        const auto& text = std::get<KPortSpec::Text>(port_text.kind).value;
        if (auto parsed = dockerfile::parse_exposed_port(text); !parsed) {
            // A KImagefile fails only as a whole file, with the reason the port reader gave.
            const auto* invalid = parsed.error().get_if<BuildError::InvalidInstruction>();
            return std::unexpected(BuildError::KImagefileValidation{invalid->reason});
        }
        instructions.push_back(Instruction::Expose{{text}});
    }
    return instructions;
}

}  // namespace kelvo::builder::kimage
