#pragma once
// Base64 with padding (RFC 4648, standard alphabet), as registry auth files store credentials.

#include <string>
#include <string_view>

namespace kelvo::builder::buildah {

std::string base64_encode(std::string_view bytes);

}  // namespace kelvo::builder::buildah
