#pragma once
// What the stages built so far leave for later ones: the intermediate image each was
// committed as and the working directory it ended in, under its name and its index.

#include <set>
#include <string>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

struct BuiltStages {
    StringMap images{};    // stage key -> intermediate image name
    StringMap workdirs{};  // stage key -> working directory at the stage's end
    std::set<std::string> names{};

    void record(const Stage& stage, const std::string& image, const std::string& workdir);
};

}  // namespace kelvo::builder
