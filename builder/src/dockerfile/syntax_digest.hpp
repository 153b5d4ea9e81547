#pragma once
// The digest part of a FROM image ("name@sha256:…").

#include <string_view>

namespace kelvo::builder::dockerfile::syntax {

// False only when the image has a digest part that is not a content digest: "algorithm:encoded"
// (algorithm components of [a-z0-9] joined by one of "+._-", encoded of [A-Za-z0-9=_-]), with
// 64 lower-case hex digits for sha256 and 128 for sha512. A digest holding "$" is let through:
// it is judged once its variables are expanded.
bool is_acceptable_image_digest(std::string_view image);

}  // namespace kelvo::builder::dockerfile::syntax
