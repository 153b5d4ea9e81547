// Instructions with their values as they run.

#include "planned_instruction.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/builder/dockerfile/exposed_port.hpp"
#include "kelvo/builder/dockerfile/variables.hpp"

namespace kelvo::builder {

namespace {

using dockerfile::expand_value;
using dockerfile::expand_word;
using dockerfile::expand_words;

// Carries one instruction through substitution. The first failure is kept in error_, and every
// later word or value call returns at once, so plan reports only that first error.
class Planner {
  public:
    explicit Planner(const PlanInputs& inputs) : inputs_(inputs) {}

    // Works on a copy, dispatching on the instruction's kind to the matching apply overload. The
    // caller's instruction is left untouched.
    Result<Instruction> plan(const Instruction& instruction) {
        Instruction planned = instruction;
        std::visit([&](auto& kind) { apply(kind); }, planned.kind);
        if (error_) {
            return std::unexpected(std::move(*error_));
        }
        return planned;
    }

  private:
    // Expands in place with word rules. On failure the text stays as written and the error is
    // recorded.
    void word(std::string& text) {
        if (error_) {
            return;
        }
        auto expanded = expand_word(text, inputs_.variables);
        if (!expanded) {
            error_ = BuildError::VariableExpansion{std::move(expanded.error())};
            return;
        }
        text = std::move(*expanded);
    }

    void word(std::optional<std::string>& text) {
        if (text) {
            word(*text);
        }
    }

    // Like word but with expand_value. It is used for ENV and LABEL names and values and for
    // expanded heredoc bodies.
    void value(std::string& text) {
        if (error_) {
            return;
        }
        auto expanded = expand_value(text, inputs_.variables);
        if (!expanded) {
            error_ = BuildError::VariableExpansion{std::move(expanded.error())};
            return;
        }
        text = std::move(*expanded);
    }

    // A source that expands to nothing ("" or an empty variable) is the context's root, as
    // with every other builder.
    void sources(std::vector<std::string>& paths) {
        for (std::string& path : paths) {
            word(path);
            if (path.empty()) {
                path = ".";
            }
        }
    }

    void heredocs(std::vector<HeredocFile>& files) {
        for (HeredocFile& file : files) {
            if (file.expand) {
                value(file.body);
            }
        }
    }

    // A relative destination is the working directory's, as buildah would resolve it; once
    // absolute, a copy does not wait for the working directory to be configured. What names
    // a directory still does.
    void destination(std::string& path) {
        word(path);
        // In substitute_only mode the destination stays as written, and so do empty and absolute
        // ones.
        if (error_ || inputs_.substitute_only || path.empty() || path.starts_with('/')) {
            return;
        }
        // Taken before joining, because join_workdir drops trailing slashes and "." elements. With
        // workdir "/app", "out/" joins to "/app/out" and gets its slash back as "/app/out/", and
        // "." becomes "/app/".
        const bool directory = path.ends_with('/') || path == "." || path.ends_with("/.");
        path = join_workdir(inputs_.workdir, path);
        if (directory && !path.ends_with('/')) {
            path += '/';
        }
    }

    // What COPY --from reads of a stage of this build, when `reference` names one run already.
    std::optional<std::string> stage_source(const std::string& reference) const {
        if (inputs_.substitute_only) {
            return std::nullopt;
        }
        return inputs_.built.copy_source(reference);
    }

    // The image of a stage of this build, when `reference` names one built already.
    std::optional<std::string> stage_image(const std::string& reference) const {
        if (inputs_.substitute_only) {
            return std::nullopt;
        }
        const auto found = inputs_.built.images.find(reference);
        return found == inputs_.built.images.end() ? std::nullopt : std::optional(found->second);
    }

    void apply(Instruction::Copy& copy) {
        CopyInstruction& c = copy.value;
        word(c.from);
        word(c.chown);
        word(c.chmod);
        sources(c.sources);
        destination(c.destination);
        heredocs(c.heredocs);
        if (!c.from) {
            return;
        }
        // Only a reference to a stage already built is replaced; any other --from, such as an
        // outside image, stays as written, and so do its sources.
        if (auto source = stage_source(*c.from)) {
            c.from = std::move(*source);
            // A stage's files are named from its root, whatever its working directory was.
            for (std::string& source : c.sources) {
                // With this, "app/bin" becomes "/app/bin", while absolute sources are left as they
                // are.
                if (!source.starts_with('/')) {
                    source.insert(0, "/");
                }
            }
        }
    }

    void apply(Instruction::Add& add) {
        AddInstruction& a = add.value;
        word(a.chown);
        word(a.chmod);
        sources(a.sources);
        destination(a.destination);
        heredocs(a.heredocs);
    }

    void apply(Instruction::Env& env) {
        // Every value sees the variables as they were before this instruction.
        for (auto& [name, text] : env.value.vars) {
            value(text);
        }
    }

    void apply(Instruction::Label& label) {
        // Names are expanded too, so the map is rebuilt. When two names expand to the same text,
        // the one met later in the map's order keeps its value.
        StringMap expanded;
        for (const auto& [written_name, written_value] : label.value) {
            std::string name = written_name;
            std::string text = written_value;
            value(name);
            value(text);
            expanded.insert_or_assign(std::move(name), std::move(text));
        }
        label.value = std::move(expanded);
    }

    void apply(Instruction::Workdir& workdir) {
        word(workdir.value);
        if (!error_ && !inputs_.substitute_only) {
            // A relative WORKDIR extends the previous one: "/app" and "sub" give "/app/sub". An
            // absolute "/x" replaces it, as the path join does.
            workdir.value = join_workdir(inputs_.workdir, workdir.value);
        }
    }

    void apply(Instruction::Expose& expose) {
        std::vector<std::string> ports;
        for (const std::string& written : expose.value) {
            // One written argument may expand to several words, each parsed as its own port. Any
            // protocol other than UDP is written as tcp, so "80" gives "80/tcp" when parsed as
            // TCP.
            auto ports_written = expand_words(written, inputs_.variables);
            if (!ports_written) {
                error_ = BuildError::VariableExpansion{std::move(ports_written.error())};
                return;
            }
            for (const std::string& port_text : *ports_written) {
                auto port = dockerfile::parse_exposed_port(port_text);
                if (!port) {
                    // The parse error is already a BuildError, so it is kept as it is rather than
                    // wrapped.
                    error_ = std::move(port.error());
                    return;
                }
                ports.push_back(fmt::format("{}/{}", port->port,
                                            port->protocol == ExposeProtocol::Udp ? "udp" : "tcp"));
            }
        }
        expose.value = std::move(ports);
    }

    void apply(Instruction::User& user) { word(user.value); }
    void apply(Instruction::Stopsignal& signal) { word(signal.value); }

    void apply(Instruction::Volume& volume) {
        for (std::string& path : volume.value) {
            word(path);
        }
    }

    void apply(Instruction::Run& run) {
        // Only mount options are substituted; the command text is left for the shell.
        for (RunMount& mount : run.value.mounts) {
            std::visit([&](auto& kind) { mount_values(kind); }, mount.kind);
        }
    }

    void mount_values(RunMount::Bind& bind) {
        word(bind.target);
        word(bind.source);
        word(bind.from);
        if (error_) {
            return;
        }
        // A from= naming a built stage becomes that stage's image. Any from= stops here, so its
        // source is never resolved against the context.
        if (bind.from) {
            if (auto image = stage_image(*bind.from)) {
                bind.from = std::move(*image);
            }
            return;
        }
        if (!inputs_.substitute_only) {
            // A bind without a source reads the context root.
            bind.source = context_path(bind.source.value_or("."));
        }
    }

    void mount_values(RunMount::Cache& cache) {
        word(cache.target);
        word(cache.id);
    }

    void mount_values(RunMount::Tmpfs& tmpfs) { word(tmpfs.target); }
    void mount_values(RunMount::Secret& secret) { word(secret.target); }
    void mount_values(RunMount::Ssh& ssh) { word(ssh.target); }

    // A path read from the context, absolute; `PathEscape` when it leads out of the context.
    std::string context_path(const std::string& relative) {
        std::error_code code;
        // Symlinks in the root are resolved where possible, falling back to the path as given, so
        // that it compares like for like with the resolved path below.
        std::filesystem::path root = std::filesystem::weakly_canonical(inputs_.context, code);
        if (code) {
            root = inputs_.context;
        }
        const std::filesystem::path joined =
            (root / std::filesystem::path(relative).relative_path()).lexically_normal();
        std::filesystem::path resolved = std::filesystem::weakly_canonical(joined, code);
        if (code) {
            resolved = joined;
        }
        // If root has elements left after the common prefix, resolved lies outside it. An empty
        // leftover element (a trailing slash on root) still counts as inside. Root "/ctx" and
        // source "../etc" resolve to "/etc", which mismatches at "ctx" and records PathEscape. The
        // path is still returned, but plan then fails.
        const auto [root_end, unused] = std::ranges::mismatch(root, resolved);
        if (root_end != root.end() && !root_end->empty()) {
            error_ = BuildError::PathEscape{relative};
        }
        return resolved.string();
    }

    // Nothing to substitute: the shell or the trigger's own stage does it.
    void apply(Instruction::Entrypoint&) {}
    void apply(Instruction::Cmd&) {}
    void apply(Instruction::Shell&) {}
    void apply(Instruction::Arg&) {}
    void apply(Instruction::Healthcheck&) {}
    void apply(Instruction::Onbuild&) {}
    void apply(Instruction::Maintainer&) {}

    // Held by reference, so the PlanInputs must outlive the Planner; plan_instruction's temporary
    // Planner meets this.
    const PlanInputs& inputs_;
    std::optional<BuildError> error_;
};

}  // namespace

std::string join_workdir(const std::string& workdir, const std::string& path) {
    // Path's "/" operator replaces workdir when path is absolute.
    std::filesystem::path joined = std::filesystem::path(workdir) / path;
    std::string text = joined.lexically_normal().string();
    // Trailing slashes are removed, except for the lone "/" of the root.
    while (text.size() > 1 && text.ends_with('/')) {
        text.pop_back();
    }
    // A relative or empty workdir still yields an absolute result: ("", "app") gives "app", and
    // then "/app".
    return text.starts_with('/') ? text : "/" + text;
}

Result<Instruction> plan_instruction(const Instruction& instruction, const PlanInputs& inputs) {
    // A fresh Planner per call, so no error carries over between instructions.
    return Planner(inputs).plan(instruction);
}

}  // namespace kelvo::builder
