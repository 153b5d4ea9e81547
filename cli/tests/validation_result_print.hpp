/*
 * GoogleTest finds PrintTo by argument-dependent lookup in ValidationResult's namespace. EXPECT_EQ
 * failures then show the alternative and its fields instead of raw bytes.
 */
#pragma once
// Shows a ValidationResult in failure messages.

#include <ostream>

#include "views/validate_view.hpp"

namespace kelvo::cli {

inline void PrintTo(const ValidationResult& result, std::ostream* os) {
    // std::visit with Overloaded picks the lambda for whichever alternative kind holds. Stage
    // fields print in the order of the tests' brace initialisers: index, name, base, count.
    std::visit(builder::Overloaded{
                   [&](const ValidationResult::ValidDockerfile& valid) {
                       *os << "ValidDockerfile{" << valid.path;
                       for (const auto& stage : valid.stages) {
                           *os << ", {" << stage.index << ", " << stage.name << ", "
                               << stage.base_image << ", " << stage.instruction_count << "}";
                       }
                       *os << "}";
                   },
                   [&](const ValidationResult::ValidKImagefile& valid) {
                       *os << "ValidKImagefile{" << valid.path << ", " << valid.summary << "}";
                   },
                   [&](const ValidationResult::Invalid& invalid) {
                       *os << "Invalid{" << invalid.path << ", " << invalid.message << "}";
                   }},
               result.kind);
}

}  // namespace kelvo::cli
