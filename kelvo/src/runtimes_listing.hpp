#pragma once
// `kelvo runtimes`: the built-in runtime templates.

#include <kelvo/builder/templates.hpp>
#include <string>

namespace kelvo::tool {

// One line per template: its name and description, in columns.
std::string format_runtime_list();

// The template's Dockerfile text, ending in a line terminator.
std::string format_runtime_dockerfile(builder::Runtime runtime);

}  // namespace kelvo::tool
