#pragma once
// What the stages built so far leave for later ones: the intermediate image each was
// committed as, under its name and its index.

#include <set>
#include <string>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

struct BuiltStages {
    StringMap images{};  // stage key -> intermediate image name
    std::set<std::string> names{};

    void record(const Stage& stage, const std::string& image);
};

}  // namespace kelvo::builder
