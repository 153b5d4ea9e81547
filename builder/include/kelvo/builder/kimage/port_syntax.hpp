#pragma once
// A port given as text in a KImagefile's `expose` list: "8080/tcp", "53/udp".

#include <string_view>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder::kimage {

// The port is the part before the first "/": a decimal number from 0 to 65535 with at most one
// leading "+". The protocol is the part after it: "udp" in any letter case selects UDP,
// anything else (even nothing) TCP. Fails as KImagefileValidation.
Result<ExposeInstruction> parse_port_spec(std::string_view spec);

}  // namespace kelvo::builder::kimage
