#pragma once
// A port an image exposes, written as EXPOSE and a KImagefile's `expose` list write it: "80",
// "8080/tcp", "53/udp".

#include <cstdint>
#include <string_view>

#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

enum class ExposeProtocol { Tcp, Udp };

struct ExposedPort {
    std::uint16_t port = 0;
    ExposeProtocol protocol = ExposeProtocol::Tcp;
    bool operator==(const ExposedPort&) const = default;
};

}  // namespace kelvo::builder

namespace kelvo::builder::dockerfile {

// The port is the part before the first "/": a decimal number from 0 to 65535 with at most one
// leading "+". The protocol after the "/" is "tcp" or "udp" in any letter case; without a "/"
// it is TCP. Variables must already be expanded. Fails as `InvalidInstruction` for EXPOSE:
// "Invalid port number: <the part before the />" or "Invalid protocol: <the part after it>".
Result<ExposedPort> parse_exposed_port(std::string_view port_text);

}  // namespace kelvo::builder::dockerfile
