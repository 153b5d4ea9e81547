#include "kelvo/builder/kimage/converter.hpp"
#include "kelvo/builder/kimage/port_syntax.hpp"

namespace kelvo::builder::kimage {
namespace {

Instruction tcp(std::uint16_t port) {
    return Instruction::Expose{ExposeInstruction{.port = port, .protocol = ExposeProtocol::Tcp}};
}

}  // namespace

Result<std::vector<Instruction>> expose_instructions(const KExpose& expose) {
    if (const auto* port = std::get_if<KExpose::Port>(&expose.kind)) {
        return std::vector<Instruction>{tcp(port->value)};
    }
    std::vector<Instruction> instructions;
    for (const auto& spec : std::get<KExpose::List>(expose.kind).value) {
        if (const auto* number = std::get_if<KPortSpec::Number>(&spec.kind)) {
            instructions.push_back(tcp(number->value));
            continue;
        }
        auto parsed = parse_port_spec(std::get<KPortSpec::Text>(spec.kind).value);
        if (!parsed) {
            return std::unexpected(std::move(parsed.error()));
        }
        instructions.push_back(Instruction::Expose{*parsed});
    }
    return instructions;
}

}  // namespace kelvo::builder::kimage
