// Values of build arguments and environment variables, as a stage sees them.

#include "stage_scope.hpp"

#include <sys/utsname.h>

#include <kelvo/platform/unicode_text.hpp>

#include "kelvo/builder/dockerfile/variables.hpp"

namespace kelvo::builder {

namespace {

// The architecture names images use.
std::string image_architecture() {
    // When uname fails the result is "amd64". Known machine names are mapped: "x86_64" gives
    // "amd64", "aarch64" gives "arm64", any "armv7…" gives "arm", and "i686" or "i386" gives
    // "386". Any other name passes through as the kernel reports it, so "riscv64" stays "riscv64".
    utsname name{};
    if (::uname(&name) != 0) {
        return "amd64";
    }
    const std::string machine = name.machine;
    if (machine == "x86_64") {
        return "amd64";
    }
    if (machine == "aarch64") {
        return "arm64";
    }
    if (machine.starts_with("armv7")) {
        return "arm";
    }
    if (machine == "i686" || machine == "i386") {
        return "386";
    }
    return machine;
}

// Turns expand_value's error into a VariableExpansion build error, so callers deal with one Result
// type.
Result<std::string> expanded_default(const std::string& text, const StringMap& variables) {
    auto value = dockerfile::expand_value(text, variables);
    if (!value) {
        return std::unexpected(BuildError::VariableExpansion{std::move(value.error())});
    }
    return std::move(*value);
}

}  // namespace

// All six entries share one architecture and the OS is always "linux", so the build and target
// platforms always agree. On an x86_64 host, BUILDPLATFORM and TARGETPLATFORM are both
// "linux/amd64".
StringMap platform_args() {
    const std::string arch = image_architecture();
    return {
        {"BUILDARCH", arch},  {"BUILDOS", "linux"},  {"BUILDPLATFORM", "linux/" + arch},
        {"TARGETARCH", arch}, {"TARGETOS", "linux"}, {"TARGETPLATFORM", "linux/" + arch},
    };
}

Result<GlobalArgs> GlobalArgs::resolve(const std::vector<ArgInstruction>& args,
                                       const StringMap& build_args) {
    GlobalArgs globals;
    globals.values_ = platform_args();
    // A build argument overrides a platform argument only where that name already exists. Any
    // other build argument reaches values_ only through a matching ARG below.
    for (const auto& [name, value] : build_args) {
        if (globals.values_.contains(name)) {
            globals.values_.insert_or_assign(name, value);
        }
    }
    // ARGs are handled in file order, so a default can use the platform arguments and earlier ARGs
    // but no later ones. For example, ARG A=1 then ARG B=${A}2 gives B "12". A build argument is
    // taken verbatim, without expansion. An ARG with neither a build argument nor a default leaves
    // values_ as it is.
    for (const ArgInstruction& arg : args) {
        if (const auto given = build_args.find(arg.name); given != build_args.end()) {
            globals.values_.insert_or_assign(arg.name, given->second);
        } else if (arg.default_value) {
            auto value = expanded_default(*arg.default_value, globals.values_);
            if (!value) {
                return std::unexpected(std::move(value.error()));
            }
            globals.values_.insert_or_assign(arg.name, std::move(*value));
        }
    }
    return globals;
}

StageScope::StageScope(const GlobalArgs& globals, const StringMap& build_args,
                       const std::vector<std::string>& base_env, bool globals_declared)
    : globals_(globals), build_args_(build_args) {
    // Each entry splits at its first '=', so "A=b=c" gives A the value "b=c". An entry without '='
    // becomes a name with an empty value, and a later duplicate replaces an earlier one.
    for (const std::string& entry : base_env) {
        const auto equals = entry.find('=');
        env_.insert_or_assign(entry.substr(0, equals),
                              equals == std::string::npos ? "" : entry.substr(equals + 1));
    }
    // The platform names are removed, so a stage sees them only after an ARG of that name; declare
    // then falls back to the globals, which do hold them.
    if (globals_declared) {
        args_ = globals.values();
        for (const auto& name : platform_args()) {
            args_.erase(name.first);
        }
    }
}

// If no build argument matches, the default is expanded against variables(), so an ENV value
// shadows an ARG of the same name inside it. With neither, the global of that name is used. If
// none of the three applies, args_ is left unchanged, so an earlier value of the name survives.
Result<void> StageScope::declare(const ArgInstruction& arg) {
    if (const auto given = build_args_.find(arg.name); given != build_args_.end()) {
        args_.insert_or_assign(arg.name, given->second);
        return {};
    }
    if (arg.default_value) {
        auto value = expanded_default(*arg.default_value, variables());
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        args_.insert_or_assign(arg.name, std::move(*value));
        return {};
    }
    if (const auto global = globals_.values().find(arg.name); global != globals_.values().end()) {
        args_.insert_or_assign(arg.name, global->second);
    }
    return {};
}

void StageScope::set_env(const StringMap& vars) {
    for (const auto& [name, value] : vars) {
        env_.insert_or_assign(name, value);
    }
}

StringMap StageScope::variables() const {
    // The environment is copied over the ARGs, so on a shared name the ENV value wins.
    StringMap variables = args_;
    for (const auto& [name, value] : env_) {
        variables.insert_or_assign(name, value);
    }
    return variables;
}

StringMap StageScope::run_env() const {
    StringMap run_env;
    for (const auto& [name, value] : args_) {
        // A name the environment sets is left out, because the image environment already carries
        // it with the ENV value.
        if (!env_.contains(name)) {
            run_env.emplace(name, value);
        }
    }
    return run_env;
}

Result<ImageRef> expanded_base(const Stage& stage, const GlobalArgs& globals) {
    // An empty FROM text means nothing to expand, and the parsed base is used as it is.
    if (stage.base_text.empty()) {
        return stage.base_image;
    }
    auto expanded = dockerfile::expand_word(stage.base_text, globals.values());
    if (!expanded) {
        return std::unexpected(BuildError::VariableExpansion{std::move(expanded.error())});
    }
    if (platform::trim_white_space(*expanded).empty()) {
        return std::unexpected(BuildError::InvalidInstruction{
            .instruction = "FROM",
            .reason = "base name (" + stage.base_text + ") should not be blank"});
    }
    // When expansion changed nothing, the parser's base is kept, which may be a reference to an
    // earlier stage. ImageRef::parse never yields a stage, so a FROM whose text was substituted
    // always names an image or scratch.
    return *expanded == stage.base_text ? stage.base_image : ImageRef::parse(*expanded);
}

}  // namespace kelvo::builder
