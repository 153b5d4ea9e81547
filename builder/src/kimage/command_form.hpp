#pragma once
// A KImagefile command in the model's form: a text is the shell form, a list the exec form.

#include <utility>

#include "kelvo/builder/dockerfile/shell_or_exec.hpp"
#include "kelvo/builder/kimage/types.hpp"

namespace kelvo::builder::kimage {

inline ShellOrExec shell_or_exec(const KCommand& command) {
    if (const auto* shell = std::get_if<KCommand::Shell>(&command.kind)) {
        return ShellOrExec::Shell{shell->value};
    }
    return ShellOrExec::Exec{std::get<KCommand::Exec>(command.kind).value};
}

}  // namespace kelvo::builder::kimage
