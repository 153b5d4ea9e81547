/*
 * Encodes bytes as padded Base64. Each group of up to three input bytes is packed big-endian into
 * a 24-bit value and cut into four 6-bit indices into the standard alphabet. Any output position
 * past the input's end becomes '='.
 */
#include "base64.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelvo::builder::buildah {

std::string base64_encode(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // A short last group is filled with zero bytes. For example, a single byte gives count
            // 1, so the third and fourth characters become "==".
            const auto byte = j < count ? static_cast<unsigned char>(bytes[i + j]) : 0U;
            group = (group << 8) | byte;
        }
        const std::array<char, 4> chars = {kAlphabet[(group >> 18) & 0x3F],
                                           kAlphabet[(group >> 12) & 0x3F],
                                           count > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=',
                                           count > 2 ? kAlphabet[group & 0x3F] : '='};
        out.append(chars.begin(), chars.end());
    }
    return out;
}

}  // namespace kelvo::builder::buildah
