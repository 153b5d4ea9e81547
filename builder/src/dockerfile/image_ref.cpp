// Parsing, rendering and registry qualification of base-image references.

#include "kelvo/builder/dockerfile/image_ref.hpp"

#include <algorithm>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/platform/unicode_text.hpp"

namespace kelvo::builder {

namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

// The first path component names a registry when it looks like a host: it has a dot
// (a domain) or a colon (a port), or is localhost.
bool names_registry(std::string_view image) {
    // With no '/', the whole name is the first component, so "a.b" alone also counts as a
    // registry. A name like "host:5000/app" qualifies through its colon, while "org/app" does not.
    const std::string_view first = image.substr(0, image.find('/'));
    return first.find_first_of(".:") != std::string_view::npos || first == "localhost";
}

}  // namespace

ImageRef ImageRef::parse(std::string_view text) {
    const std::string_view trimmed = platform::trim_white_space(text);
    // After trimming, "scratch" matches in any case, so "SCRATCH" gives Scratch too.
    if (equals_ignoring_ascii_case(trimmed, "scratch")) {
        return Scratch{};
    }
    std::string_view name = trimmed;
    std::optional<std::string> digest;
    // Everything after the last '@' becomes the digest, without any check of its form.
    if (const auto at = trimmed.rfind('@'); at != std::string_view::npos) {
        name = trimmed.substr(0, at);
        digest = std::string(trimmed.substr(at + 1));
    }
    // The tag comes from the last colon of the part before the digest. "ubuntu:22.04" gives image
    // "ubuntu" with tag "22.04". In "host:5000/app" a '/' follows the colon, so there is no tag.
    // In "host:5000/app:1" the tag is "1".
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
        const std::string_view after = name.substr(colon + 1);
        // A "/" after the last colon means the colon separated a registry port.
        if (after.find('/') == std::string_view::npos) {
            return Registry{.image = std::string(name.substr(0, colon)),
                            .tag = std::string(after),
                            .digest = std::move(digest)};
        }
    }
    return Registry{.image = std::string(name), .digest = std::move(digest)};
}

std::string ImageRef::to_string() const {
    // Rebuilds a registry reference as image[:tag][@digest]. Trimmed whitespace and the original
    // case of "scratch" are not kept.
    return std::visit(Overloaded{
                          [](const Registry& r) {
                              std::string text = r.image;
                              if (r.tag) {
                                  text += ':' + *r.tag;
                              }
                              if (r.digest) {
                                  text += '@' + *r.digest;
                              }
                              return text;
                          },
                          [](const Stage& s) { return s.name; },
                          [](const Scratch&) { return std::string("scratch"); },
                      },
                      kind);
}

ImageRef ImageRef::qualify() const {
    const auto* registry = std::get_if<Registry>(&kind);
    // Stages, scratch and names that already carry a host are returned unchanged.
    if (registry == nullptr || names_registry(registry->image)) {
        return *this;
    }
    Registry qualified = *registry;
    // "ubuntu" becomes kDefaultRegistry + "/library/ubuntu", and "org/app" becomes
    // kDefaultRegistry + "/org/app". The tag and digest are kept.
    const bool single_component = registry->image.find('/') == std::string::npos;
    qualified.image =
        std::string(kDefaultRegistry) + (single_component ? "/library/" : "/") + registry->image;
    return qualified;
}

}  // namespace kelvo::builder
