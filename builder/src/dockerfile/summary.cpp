// The structural text of instructions: kind name, then the payload in record form.

#include "kelvo/builder/dockerfile/summary.hpp"

#include <fmt/format.h>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/builder/debug_format.hpp"

namespace kelvo::builder {

namespace {

using debug::flag;
using debug::quote;
using debug::Record;
using debug::string_list;
using debug::string_map;
using debug::wrapped;

// An optional string with any present value quoted; absence is shown however debug::optional shows
// it.
std::string optional_text(const std::optional<std::string>& value) {
    return debug::optional(value, quote);
}

// Decimal text of any formattable number; it is also passed as a formatter, as
// number<std::uint32_t>, to debug::optional.
std::string number(auto value) {
    return fmt::format("{}", value);
}

// Names each enumerator; a value outside the listed ones falls through to its integer, so a
// CacheSharing cast from 7 prints "7".
std::string text(CacheSharing sharing) {
    switch (sharing) {
        case CacheSharing::Locked:
            return "Locked";
        case CacheSharing::Shared:
            return "Shared";
        case CacheSharing::Private:
            return "Private";
    }
    return number(static_cast<int>(sharing));
}

std::string text(RunNetwork network) {
    switch (network) {
        case RunNetwork::Default:
            return "Default";
        case RunNetwork::None:
            return "None";
        case RunNetwork::Host:
            return "Host";
    }
    return number(static_cast<int>(network));
}

std::string text(RunSecurity security) {
    switch (security) {
        case RunSecurity::Sandbox:
            return "Sandbox";
        case RunSecurity::Insecure:
            return "Insecure";
    }
    return number(static_cast<int>(security));
}

// Tags the command as Shell with its quoted string, or as Exec with its list of words.
std::string text(const ShellOrExec& command) {
    return std::visit(
        Overloaded{
            [](const ShellOrExec::Shell& shell) { return wrapped("Shell", quote(shell.value)); },
            [](const ShellOrExec::Exec& exec) { return wrapped("Exec", string_list(exec.value)); },
        },
        command.kind);
}

// Mounts go through summary_text, so each mount reads the same here as when summarised alone. The
// unset network and security fields are still written, through debug::optional.
std::string text(const RunInstruction& run) {
    return Record("RunInstruction")
        .field("command", text(run.command))
        .field("mounts",
               debug::list(run.mounts, [](const RunMount& mount) { return summary_text(mount); }))
        .field("network", debug::optional(run.network, [](RunNetwork n) { return text(n); }))
        .field("security", debug::optional(run.security, [](RunSecurity s) { return text(s); }))
        .finish();
}

// Fields that came after the summary text was first fixed are shown only when they hold
// something, so the text of what does not use them stays as it was.
void add_heredocs(Record& record, const std::vector<HeredocFile>& heredocs) {
    // With no heredocs, no field is written at all, rather than an empty list.
    if (heredocs.empty()) {
        return;
    }
    // Each heredoc is a nested HeredocFile record with its name and body quoted and its expand
    // flag.
    record.field("heredocs", debug::list(heredocs, [](const HeredocFile& file) {
                     return Record("HeredocFile")
                         .field("name", quote(file.name))
                         .field("body", quote(file.body))
                         .field("expand", flag(file.expand))
                         .finish();
                 }));
}

// Unlike a bare .field(name, optional_text(...)), which always writes the field, this writes
// nothing when the value is unset.
void add_if_set(Record& record, std::string_view name, const std::optional<std::string>& value) {
    if (value) {
        record.field(name, optional_text(value));
    }
}

// Only the ownership values that are set appear. The mode is in octal with a leading 0, so 448
// shows as Some wrapping "0700".
void add_ownership(Record& record, const MountOwnership& ownership) {
    if (ownership.mode) {
        record.field("mode", wrapped("Some", fmt::format("{:#o}", *ownership.mode)));
    }
    if (ownership.uid) {
        record.field("uid", wrapped("Some", number(*ownership.uid)));
    }
    if (ownership.gid) {
        record.field("gid", wrapped("Some", number(*ownership.gid)));
    }
}

// The seven fields up to exclude are always present in this order; heredocs are added after them
// only when there are some.
std::string text(const CopyInstruction& copy) {
    Record record("CopyInstruction");
    record.field("sources", string_list(copy.sources))
        .field("destination", quote(copy.destination))
        .field("from", optional_text(copy.from))
        .field("chown", optional_text(copy.chown))
        .field("chmod", optional_text(copy.chmod))
        .field("link", flag(copy.link))
        .field("exclude", string_list(copy.exclude));
    add_heredocs(record, copy.heredocs);
    return record.finish();
}

// The same shape as COPY, but with checksum and keep_git_dir in place of from and exclude;
// heredocs come last and only when present.
std::string text(const AddInstruction& add) {
    Record record("AddInstruction");
    record.field("sources", string_list(add.sources))
        .field("destination", quote(add.destination))
        .field("chown", optional_text(add.chown))
        .field("chmod", optional_text(add.chmod))
        .field("link", flag(add.link))
        .field("checksum", optional_text(add.checksum))
        .field("keep_git_dir", flag(add.keep_git_dir));
    add_heredocs(record, add.heredocs);
    return record.finish();
}

std::string text(const HealthcheckInstruction& healthcheck) {
    // Every healthcheck timing is an optional duration shown through debug::duration.
    const auto duration = [](const std::optional<std::chrono::nanoseconds>& value) {
        return debug::optional(value, debug::duration);
    };
    // HEALTHCHECK NONE is the bare word None, while a check becomes a Check record with its
    // command and each optional timing and retry count.
    return std::visit(Overloaded{
                          [](const HealthcheckInstruction::None&) { return std::string("None"); },
                          [&](const HealthcheckInstruction::Check& check) {
                              return Record("Check")
                                  .field("command", text(check.command))
                                  .field("interval", duration(check.interval))
                                  .field("timeout", duration(check.timeout))
                                  .field("start_period", duration(check.start_period))
                                  .field("start_interval", duration(check.start_interval))
                                  .field("retries",
                                         debug::optional(check.retries, number<std::uint32_t>))
                                  .finish();
                          },
                      },
                      healthcheck.kind);
}

}  // namespace

// Bind and Tmpfs always show every field. Cache, Secret and Ssh always show their first fields,
// but from, source, env and ownership only when set, through add_if_set and add_ownership.
std::string summary_text(const RunMount& mount) {
    return std::visit(Overloaded{
                          [](const RunMount::Bind& m) {
                              return Record("Bind")
                                  .field("target", quote(m.target))
                                  .field("source", optional_text(m.source))
                                  .field("from", optional_text(m.from))
                                  .field("readonly", flag(m.readonly))
                                  .finish();
                          },
                          [](const RunMount::Cache& m) {
                              Record record("Cache");
                              // Sharing is always written by name here, Locked included.
                              // mount_spec, by contrast, leaves Locked out.
                              record.field("target", quote(m.target))
                                  .field("id", optional_text(m.id))
                                  .field("sharing", text(m.sharing))
                                  .field("readonly", flag(m.readonly));
                              add_if_set(record, "from", m.from);
                              add_if_set(record, "source", m.source);
                              add_ownership(record, m.ownership);
                              return record.finish();
                          },
                          [](const RunMount::Tmpfs& m) {
                              return Record("Tmpfs")
                                  .field("target", quote(m.target))
                                  .field("size", debug::optional(m.size, number<std::uint64_t>))
                                  .finish();
                          },
                          [](const RunMount::Secret& m) {
                              Record record("Secret");
                              // The target is quoted even when empty, whereas mount_spec leaves an
                              // empty target out.
                              record.field("target", quote(m.target))
                                  .field("id", quote(m.id))
                                  .field("required", flag(m.required));
                              add_if_set(record, "env", m.env);
                              add_ownership(record, m.ownership);
                              return record.finish();
                          },
                          [](const RunMount::Ssh& m) {
                              Record record("Ssh");
                              record.field("target", quote(m.target))
                                  .field("id", optional_text(m.id))
                                  .field("required", flag(m.required));
                              add_ownership(record, m.ownership);
                              return record.finish();
                          },
                      },
                      mount.kind);
}

// Wraps each instruction kind's payload in the kind's name. Onbuild calls summary_text again on
// the instruction it holds, so nested instructions get the same form.
std::string summary_text(const Instruction& instruction) {
    using I = Instruction;
    return std::visit(
        Overloaded{
            [](const I::Run& i) { return wrapped("Run", text(i.value)); },
            [](const I::Copy& i) { return wrapped("Copy", text(i.value)); },
            [](const I::Add& i) { return wrapped("Add", text(i.value)); },
            [](const I::Env& i) {
                // ENV is a record holding its variables as a string map, not a bare map as for
                // LABEL.
                return wrapped(
                    "Env",
                    Record("EnvInstruction").field("vars", string_map(i.value.vars)).finish());
            },
            [](const I::Workdir& i) { return wrapped("Workdir", quote(i.value)); },
            [](const I::Expose& i) { return wrapped("Expose", string_list(i.value)); },
            [](const I::Label& i) { return wrapped("Label", string_map(i.value)); },
            [](const I::User& i) { return wrapped("User", quote(i.value)); },
            [](const I::Entrypoint& i) { return wrapped("Entrypoint", text(i.value)); },
            [](const I::Cmd& i) { return wrapped("Cmd", text(i.value)); },
            [](const I::Volume& i) { return wrapped("Volume", string_list(i.value)); },
            [](const I::Shell& i) { return wrapped("Shell", string_list(i.value)); },
            [](const I::Arg& i) {
                // ARG shows its name quoted and its default as an optional quoted text.
                return wrapped("Arg", Record("ArgInstruction")
                                          .field("name", quote(i.value.name))
                                          .field("default", optional_text(i.value.default_value))
                                          .finish());
            },
            [](const I::Stopsignal& i) { return wrapped("Stopsignal", quote(i.value)); },
            [](const I::Healthcheck& i) { return wrapped("Healthcheck", text(i.value)); },
            [](const I::Onbuild& i) { return wrapped("Onbuild", summary_text(*i.value)); },
            [](const I::Maintainer& i) { return wrapped("Maintainer", quote(i.value)); },
        },
        instruction.kind);
}

}  // namespace kelvo::builder
