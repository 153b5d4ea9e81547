#pragma once
// SHA-256 digests for the build cache's keys, written as lower-case hex.

#include <memory>
#include <string>
#include <string_view>

namespace kelvo::builder {

class Sha256 {
  public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    Sha256& update(std::string_view bytes);
    // A length-prefixed field, so that ("ab", "c") and ("a", "bc") give different digests.
    Sha256& field(std::string_view bytes);
    // The digest of everything given so far, as 64 hex digits; the object is done then.
    std::string hex();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string sha256_hex(std::string_view bytes);

}  // namespace kelvo::builder
