/*
 * Splits a "<port>/<protocol>" text into an ExposeInstruction and reports a bad shape or a bad
 * number as a validation error.
 */
#include "kelvo/builder/kimage/port_syntax.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace kelvo::builder::kimage {
namespace {

// Accepts an optional leading '+' followed by one or more ASCII digits. Because from_chars into
// uint16_t fails above 65535, "+80" gives 80, while "65536", "" and "-1" give none.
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

// Only the left side is lowercased, so lower must already be lowercase; ranges::equal also
// requires both to have the same length.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    return std::ranges::equal(text, lower, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

Result<ExposeInstruction> parse_port_spec(std::string_view spec) {
    auto slash = spec.find('/');
    if (slash == std::string_view::npos) {
        return std::unexpected(BuildError::KImagefileValidation{
            fmt::format("invalid port spec '{}', expected format '<port>/<protocol>'", spec)});
    }
    auto port = port_number(spec.substr(0, slash));
    if (!port) {
        return std::unexpected(BuildError::KImagefileValidation{
            fmt::format("invalid port number: '{}'", spec.substr(0, slash))});
    }
    // Only "udp", in any case, selects Udp; every other protocol text, even the empty one in
    // "80/", yields Tcp.
    ExposeProtocol protocol = equals_ignoring_ascii_case(spec.substr(slash + 1), "udp")
                                  ? ExposeProtocol::Udp
                                  : ExposeProtocol::Tcp;
    return ExposeInstruction{.port = *port, .protocol = protocol};
}

}  // namespace kelvo::builder::kimage
