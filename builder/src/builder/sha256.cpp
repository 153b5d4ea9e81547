/*
 * Wraps an OpenSSL EVP digest context behind a pimpl, so the header needs no OpenSSL include.
 * Callers chain update or the length-prefixed field calls, then call hex once to finalise.
 * sha256_hex is the one-shot form for a single string.
 */
#include "sha256.hpp"

#include <openssl/evp.h>

#include <array>
#include <new>

namespace kelvo::builder {

struct Sha256::Context {
    // Allocated here but initialised in Sha256's constructor, which also turns a null result into
    // bad_alloc.
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    // Only allocation can fail here; the process cannot go on without memory anyway.
    if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
        throw std::bad_alloc();
    }
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Sha256& Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(context_->md, bytes.data(), bytes.size());
    return *this;
}

Sha256& Sha256::field(std::string_view bytes) {
    // The length is written in decimal before a colon. ("ab", "c") feeds "2:ab1:c", while ("a",
    // "bc") feeds "1:a2:bc".
    const std::string length = std::to_string(bytes.size()) + ":";
    return update(length).update(bytes);
}

std::string Sha256::hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // Finalising ends the digest, so further updates or another hex call on this object give no
    // meaningful result.
    EVP_DigestFinal_ex(context_->md, digest.data(), &size);
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // Each byte becomes two digits, high nibble first: 0x3f gives "3f".
        text.push_back(kDigits[digest[i] >> 4U]);
        text.push_back(kDigits[digest[i] & 0x0FU]);
    }
    return text;
}

std::string sha256_hex(std::string_view bytes) {
    return Sha256().update(bytes).hex();
}

}  // namespace kelvo::builder
