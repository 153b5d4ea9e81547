// JSON strings and arrays for buildah config.

#include "kelvo/builder/buildah/exec_form.hpp"

#include "kelvo/builder/escaped_text.hpp"

namespace kelvo::builder::buildah {

// Builds a JSON array of quoted strings, each escaped with the Json control escapes and separated
// by ", ". For example, items a and b give ["a", "b"], and an empty span gives [].
std::string exec_form(std::span<const std::string> items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += '"';
        out += escaped_text(items[i], ControlEscapes::Json);
        out += '"';
    }
    out += ']';
    return out;
}

}  // namespace kelvo::builder::buildah
