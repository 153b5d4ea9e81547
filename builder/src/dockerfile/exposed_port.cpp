// Reading the ports of EXPOSE and of a KImagefile's `expose` list.

#include "kelvo/builder/dockerfile/exposed_port.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace kelvo::builder::dockerfile {
namespace {

// One leading '+' is accepted, and after it only digits, so "-1" and " 80" are refused. from_chars
// into a uint16_t fails above 65535, for example on "70000". Port "0" passes.
std::optional<std::uint16_t> port_number(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint16_t port = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), port).ec != std::errc()) {
        return std::nullopt;
    }
    return port;
}

// Only the first argument is lowercased, so the second must already be lowercase. Texts of
// different lengths never match.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    return std::ranges::equal(text, lower, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

std::unexpected<BuildError> invalid(std::string reason) {
    return std::unexpected<BuildError>(BuildError::InvalidInstruction{"EXPOSE", std::move(reason)});
}

}  // namespace

Result<ExposedPort> parse_exposed_port(std::string_view port_text) {
    // The number is everything before the first '/'. "80" gives 80/tcp and "53/UDP" gives 53/udp.
    // "80/" leaves an empty protocol and "80/tcp/x" leaves "tcp/x", and both are refused as
    // invalid protocols.
    const auto slash = port_text.find('/');
    const auto number = port_text.substr(0, slash);
    const auto port = port_number(number);
    if (!port) {
        return invalid(fmt::format("Invalid port number: {}", number));
    }
    if (slash == std::string_view::npos) {
        return ExposedPort{*port, ExposeProtocol::Tcp};
    }
    const auto protocol = port_text.substr(slash + 1);
    if (equals_ignoring_ascii_case(protocol, "tcp")) {
        return ExposedPort{*port, ExposeProtocol::Tcp};
    }
    if (equals_ignoring_ascii_case(protocol, "udp")) {
        return ExposedPort{*port, ExposeProtocol::Udp};
    }
    return invalid(fmt::format("Invalid protocol: {}", protocol));
}

}  // namespace kelvo::builder::dockerfile
