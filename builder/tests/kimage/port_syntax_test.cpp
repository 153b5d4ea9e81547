// The port syntax of `expose` list texts.

#include "kelvo/builder/kimage/port_syntax.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kelvo::builder::kimage {
namespace {

// PrintTo shows only the spec text in test names and failure output.
struct Accepted {
    std::string spec;
    std::uint16_t port;
    ExposeProtocol protocol;
    friend void PrintTo(const Accepted& c, std::ostream* os) { *os << c.spec; }
};

class PortSpecsAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(PortSpecsAccepted, Read) {
    auto read = parse_port_spec(GetParam().spec);
    ASSERT_TRUE(read.has_value()) << GetParam().spec << ": " << read.error().message();
    EXPECT_EQ(*read, (ExposeInstruction{GetParam().port, GetParam().protocol})) << GetParam().spec;
}

// A slash is required. The text before it must be ASCII digits with at most one leading plus, must
// not exceed 65535, and may have leading zeros ("00080" reads as 80). Only "udp", in any case,
// gives Udp. Anything else after the first slash gives Tcp, including sctp, an empty protocol or
// "udp/x".
INSTANTIATE_TEST_SUITE_P(PortSpec, PortSpecsAccepted,
                         testing::Values(Accepted{"8080/tcp", 8080, ExposeProtocol::Tcp},
                                         Accepted{"8080/TCP", 8080, ExposeProtocol::Tcp},
                                         Accepted{"8080/sctp", 8080, ExposeProtocol::Tcp},
                                         Accepted{"8080/", 8080, ExposeProtocol::Tcp},
                                         Accepted{"53/udp", 53, ExposeProtocol::Udp},
                                         Accepted{"53/UDP", 53, ExposeProtocol::Udp},
                                         Accepted{"53/udp/x", 53, ExposeProtocol::Tcp},
                                         Accepted{"+80/tcp", 80, ExposeProtocol::Tcp},
                                         Accepted{"0/tcp", 0, ExposeProtocol::Tcp},
                                         Accepted{"65535/udp", 65535, ExposeProtocol::Udp},
                                         Accepted{"00080/tcp", 80, ExposeProtocol::Tcp}));

struct Refused {
    std::string spec;
    std::string message;
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.spec; }
};

class PortSpecsRefused : public testing::TestWithParam<Refused> {};

// The errors are compared as BuildError values, so the expected messages carry no "KImagefile
// validation error: " prefix.
TEST_P(PortSpecsRefused, WithTheMessage) {
    auto read = parse_port_spec(GetParam().spec);
    ASSERT_FALSE(read.has_value()) << GetParam().spec;
    EXPECT_EQ(read.error(), BuildError{BuildError::KImagefileValidation{GetParam().message}});
}

// A spec without a slash is refused with the format message. Otherwise the quoted text is exactly
// what comes before the first slash, so a space on either side, a minus, a doubled plus or a
// letter makes the port invalid. 65536 is the first number out of range.
INSTANTIATE_TEST_SUITE_P(
    PortSpec, PortSpecsRefused,
    testing::Values(Refused{"8080",
                            "invalid port spec '8080', expected format '<port>/<protocol>'"},
                    Refused{"", "invalid port spec '', expected format '<port>/<protocol>'"},
                    Refused{"-1/tcp", "invalid port number: '-1'"},
                    Refused{"/tcp", "invalid port number: ''"},
                    Refused{"70000/tcp", "invalid port number: '70000'"},
                    Refused{"65536/tcp", "invalid port number: '65536'"},
                    Refused{"+/tcp", "invalid port number: '+'"},
                    Refused{"++80/tcp", "invalid port number: '++80'"},
                    Refused{" 80/tcp", "invalid port number: ' 80'"},
                    Refused{"80 /tcp", "invalid port number: '80 '"},
                    Refused{"8o/tcp", "invalid port number: '8o'"}));

}  // namespace
}  // namespace kelvo::builder::kimage
