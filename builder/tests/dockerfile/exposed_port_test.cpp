// The ports of EXPOSE and of a KImagefile's `expose` list.

#include "kelvo/builder/dockerfile/exposed_port.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kelvo::builder::dockerfile {
namespace {

// Each case pairs a text with the port and protocol it must yield. No suffix means TCP, and the
// protocol matches in any letter case. One leading plus sign and leading zeros are taken, and 0
// and 65535 are both accepted as the ends of the range.
TEST(ExposedPort, Accepted) {
    const std::pair<std::string_view, ExposedPort> cases[] = {
        {"80", {80, ExposeProtocol::Tcp}},         {"8080/tcp", {8080, ExposeProtocol::Tcp}},
        {"8080/TCP", {8080, ExposeProtocol::Tcp}}, {"53/udp", {53, ExposeProtocol::Udp}},
        {"53/uDp", {53, ExposeProtocol::Udp}},     {"+80/tcp", {80, ExposeProtocol::Tcp}},
        {"0", {0, ExposeProtocol::Tcp}},           {"65535/udp", {65535, ExposeProtocol::Udp}},
        {"00080", {80, ExposeProtocol::Tcp}},
    };
    // ASSERT_TRUE stops the test on the first refusal, so the dereference of read on the next line
    // never touches an error.
    for (const auto& [port_text, expected] : cases) {
        const auto read = parse_exposed_port(port_text);
        ASSERT_TRUE(read) << port_text << ": " << read.error().message();
        EXPECT_EQ(*read, expected) << port_text;
    }
}

// The reason names only the part that failed. For a port it is the text before the first slash;
// for a protocol it is everything after that slash, so "53/udp/x" blames "udp/x" and "80/" blames
// an empty protocol. Surrounding white space is not trimmed.
TEST(ExposedPort, RefusedAsAnInvalidExpose) {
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
    for (const auto& [port_text, reason] : cases) {
        const auto read = parse_exposed_port(port_text);
        ASSERT_FALSE(read) << port_text;
        // The whole error is compared, built with the instruction name EXPOSE and no line number;
        // the parser's own EXPOSE errors add the line.
        EXPECT_EQ(read.error(),
                  BuildError(BuildError::InvalidInstruction{"EXPOSE", std::string(reason)}))
            << port_text;
    }
}

}  // namespace
}  // namespace kelvo::builder::dockerfile
