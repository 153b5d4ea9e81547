#pragma once
// What variable references and RUN commands see, in file order: the build arguments before
// the first FROM, then per stage its ARGs and the environment of its image.

#include <set>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"

namespace kelvo::builder {

// The ARGs before the first FROM with the values they end up with: a build argument of the
// same name, else the default expanded against the ARGs before it. The target and build
// platform arguments are there from the start, as in every builder.
class GlobalArgs {
  public:
    static Result<GlobalArgs> resolve(const std::vector<ArgInstruction>& args,
                                      const StringMap& build_args);

    // Only the names with a value; an ARG without default or build argument stays unset.
    const StringMap& values() const { return values_; }

  private:
    StringMap values_;
};

class StageScope {
  public:
    // `base_env` is the environment of the stage's base image ("NAME=value" entries). With
    // `globals_declared`, every global ARG counts as declared in the stage too.
    StageScope(const GlobalArgs& globals, const StringMap& build_args,
               const std::vector<std::string>& base_env, bool globals_declared);

    // ARG NAME[=default]: a build argument wins, then the default (expanded), then the
    // global ARG of that name.
    Result<void> declare(const ArgInstruction& arg);
    // ENV with values already expanded.
    void set_env(const StringMap& vars);

    // What a reference sees: the stage's ARGs, overridden by the environment.
    StringMap variables() const;
    // What a RUN gets on top of the image's environment: the ARGs the environment does not set.
    StringMap run_env() const;
    bool has_env(const std::string& name) const { return env_.contains(name); }

  private:
    const GlobalArgs& globals_;
    const StringMap& build_args_;
    StringMap args_;
    StringMap env_;
};

// The platform arguments' values for this machine.
StringMap platform_args();

// The stage's base as it is built from: its FROM text expanded with the global ARGs (only they
// reach a FROM line) and read again, or the parsed base when nothing was substituted. A FROM
// that expands to nothing is an error.
Result<ImageRef> expanded_base(const Stage& stage, const GlobalArgs& globals);

}  // namespace kelvo::builder
