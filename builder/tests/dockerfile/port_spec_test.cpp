// The port specs of EXPOSE and of a KImagefile's `expose` list.

#include "kelvo/builder/dockerfile/port_spec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kelvo::builder::dockerfile {
namespace {

// A missing protocol means TCP, and the protocol name is matched in any case. One leading plus and
// leading zeros are taken, so "00080" reads as port 80 over TCP, and 0 and 65535 are both
// accepted.
TEST(PortSpec, Accepted) {
    const std::pair<std::string_view, PortSpec> cases[] = {
        {"80", {80, ExposeProtocol::Tcp}},         {"8080/tcp", {8080, ExposeProtocol::Tcp}},
        {"8080/TCP", {8080, ExposeProtocol::Tcp}}, {"53/udp", {53, ExposeProtocol::Udp}},
        {"53/uDp", {53, ExposeProtocol::Udp}},     {"+80/tcp", {80, ExposeProtocol::Tcp}},
        {"0", {0, ExposeProtocol::Tcp}},           {"65535/udp", {65535, ExposeProtocol::Udp}},
        {"00080", {80, ExposeProtocol::Tcp}},
    };
    for (const auto& [spec, expected] : cases) {
        const auto read = parse_port_spec(spec);
        ASSERT_TRUE(read) << spec << ": " << read.error().message();
        EXPECT_EQ(*read, expected) << spec;
    }
}

// The port is the text before the first slash and the protocol is everything after it, so
// "53/udp/x" is refused with protocol "udp/x". Blanks are never trimmed, and a variable such as
// ${PORT} is not expanded here.
TEST(PortSpec, RefusedAsAnInvalidExpose) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "Invalid port number: "},
        {"/tcp", "Invalid port number: "},
        {"-1/tcp", "Invalid port number: -1"},
        {"65536", "Invalid port number: 65536"},
        {"+", "Invalid port number: +"},
        {"++80", "Invalid port number: ++80"},
        {" 80", "Invalid port number:  80"},
        {"8o/udp", "Invalid port number: 8o"},
        {"${PORT}", "Invalid port number: ${PORT}"},
        {"80/", "Invalid protocol: "},
        {"80/sctp", "Invalid protocol: sctp"},
        {"53/udp/x", "Invalid protocol: udp/x"},
        {"80/tcp ", "Invalid protocol: tcp "},
    };
    for (const auto& [spec, reason] : cases) {
        const auto read = parse_port_spec(spec);
        // Asserted, because read.error() on the next line is only valid for a failed read.
        ASSERT_FALSE(read) << spec;
        EXPECT_EQ(read.error(),
                  BuildError(BuildError::InvalidInstruction{"EXPOSE", std::string(reason)}))
            << spec;
    }
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
