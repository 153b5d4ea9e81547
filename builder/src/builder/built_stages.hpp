#pragma once
// What the stages run so far leave for later ones: the intermediate image a stage was
// committed as, or its working container kept for COPY --from, under its name and its index.

#include <optional>
#include <set>
#include <string>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

struct BuiltStages {
    StringMap images{};      // stage key -> intermediate image name
    StringMap containers{};  // stage key -> working container, kept for COPY --from
    std::set<std::string> names{};

    void record_image(const Stage& stage, const std::string& image);
    void record_container(const Stage& stage, const std::string& container);

    // What COPY --from `reference` reads when it names a stage: its container, else its image.
    std::optional<std::string> copy_source(const std::string& reference) const;
};

}  // namespace kelvo::builder
