/*
 * Turns a parsed Instruction back into one line of Dockerfile text. written_form visits the
 * instruction's variant and passes each kind to its own text builder. RUN, COPY, ADD and
 * HEALTHCHECK gather words (the instruction name, then --options in a fixed order, then the
 * command or the sources) and join them with single blanks. Multi-line commands and ONBUILD text
 * go through first_line, which cuts them at the first line break and marks the cut with " …". JSON
 * quoting comes from nlohmann::json. Values are quoted only when a plain word would be split or
 * would lose a quote.
 */
#include "kelvo/builder/dockerfile/written_form.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace kelvo::builder {
namespace {

// The dump has no indentation and keeps non-ASCII bytes as UTF-8. Invalid UTF-8 is replaced with
// U+FFFD instead of throwing.
std::string json_string(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ["a", "b"], as Dockerfiles write the exec form.
std::string json_array(const std::vector<std::string>& items) {
    // Each item is quoted on its own, so ["a b", "c"] keeps the blank inside one string; the items
    // are then joined with ", ".
    std::vector<std::string> quoted;
    for (const std::string& item : items) {
        quoted.push_back(json_string(item));
    }
    return fmt::format("[{}]", fmt::join(quoted, ", "));
}

// The first line of a text that spans several, marked as cut.
std::string first_line(std::string_view text) {
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) {
        return std::string(text);
    }
    // Trailing blanks and carriage returns are dropped before the marker, so "echo a  \r\nb" gives
    // "echo a …".
    std::string line(text.substr(0, newline));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.pop_back();
    }
    return line + " …";
}

std::string command_text(const ShellOrExec& command) {
    if (const auto* shell = std::get_if<ShellOrExec::Shell>(&command.kind)) {
        return first_line(shell->value);
    }
    return first_line(json_array(std::get<ShellOrExec::Exec>(command.kind).value));
}

// A value in double quotes when a reader would otherwise split it or lose a quote.
std::string quoted_if_needed(std::string_view value) {
    // The empty value, and any value holding a blank, tab, line break, quote or backslash, is
    // JSON-quoted: hello stays hello, while a b becomes "a b". The JSON escapes a line break as
    // \n, so first_line finds none and leaves the quoted text whole.
    if (!value.empty() && value.find_first_of(" \t\n\"'\\") == std::string_view::npos) {
        return std::string(value);
    }
    return first_line(json_string(value));
}

// Pairs are written in the StringMap's iteration order, with key and value quoted separately: {A:
// "x y"} gives A="x y".
std::string pairs_text(const StringMap& pairs) {
    std::vector<std::string> items;
    for (const auto& [key, value] : pairs) {
        items.push_back(quoted_if_needed(key) + "=" + quoted_if_needed(value));
    }
    return fmt::format("{}", fmt::join(items, " "));
}

// "30s", "1500ms": the largest unit that writes the duration exactly.
std::string duration_text(std::chrono::nanoseconds duration) {
    using namespace std::chrono;
    // 30,000,000,000 ns divides by 10^9 and gives "30s". 1,500,000,000 ns divides only by 10^6 and
    // gives "1500ms". 1,000,001 ns divides by neither and gives "1000001ns".
    const auto count = duration.count();
    if (count % duration_cast<nanoseconds>(seconds(1)).count() == 0) {
        return fmt::format("{}s", duration_cast<seconds>(duration).count());
    }
    if (count % duration_cast<nanoseconds>(milliseconds(1)).count() == 0) {
        return fmt::format("{}ms", duration_cast<milliseconds>(duration).count());
    }
    return fmt::format("{}ns", count);
}

void add_option(std::vector<std::string>& words, std::string_view name,
                const std::optional<std::string>& value) {
    // An unset option writes nothing. A set one writes --name=value with the value unquoted.
    if (value) {
        words.push_back(fmt::format("--{}={}", name, *value));
    }
}

void add_sources(std::vector<std::string>& words, const std::vector<std::string>& sources,
                 const std::vector<HeredocFile>& heredocs, const std::string& destination) {
    // Heredoc sources come first as <<NAME, then the named sources, and the destination last, e.g.
    // COPY <<EOF a.txt /dst.
    for (const HeredocFile& heredoc : heredocs) {
        words.push_back("<<" + heredoc.name);
    }
    words.insert(words.end(), sources.begin(), sources.end());
    words.push_back(destination);
}

std::string run_text(const RunInstruction& run) {
    std::vector<std::string> words{"RUN"};
    for (const RunMount& mount : run.mounts) {
        words.push_back("--mount=" + mount.mount_spec());
    }
    if (run.network) {
        // The name is indexed by the network enum's underlying value, so that enum must hold
        // default, none and host as 0, 1 and 2, in that order.
        constexpr std::array<std::string_view, 3> kNames{"default", "none", "host"};
        words.push_back(
            fmt::format("--network={}", kNames[static_cast<std::size_t>(*run.network)]));
    }
    if (run.security) {
        // Any security value other than Insecure is written as "sandbox".
        words.push_back(fmt::format(
            "--security={}", *run.security == RunSecurity::Insecure ? "insecure" : "sandbox"));
    }
    // The command comes after all the flags.
    words.push_back(command_text(run.command));
    return fmt::format("{}", fmt::join(words, " "));
}

std::string copy_text(const CopyInstruction& copy) {
    std::vector<std::string> words{"COPY"};
    add_option(words, "from", copy.from);
    add_option(words, "chown", copy.chown);
    add_option(words, "chmod", copy.chmod);
    if (copy.link) {
        words.emplace_back("--link");
    }
    for (const std::string& pattern : copy.exclude) {
        words.push_back("--exclude=" + pattern);
    }
    add_sources(words, copy.sources, copy.heredocs, copy.destination);
    return fmt::format("{}", fmt::join(words, " "));
}

std::string add_text(const AddInstruction& add) {
    std::vector<std::string> words{"ADD"};
    add_option(words, "chown", add.chown);
    add_option(words, "chmod", add.chmod);
    add_option(words, "checksum", add.checksum);
    if (add.link) {
        words.emplace_back("--link");
    }
    if (add.keep_git_dir) {
        words.emplace_back("--keep-git-dir=true");
    }
    add_sources(words, add.sources, add.heredocs, add.destination);
    return fmt::format("{}", fmt::join(words, " "));
}

std::string healthcheck_text(const HealthcheckInstruction& healthcheck) {
    const auto* check = std::get_if<HealthcheckInstruction::Check>(&healthcheck.kind);
    // When the variant holds no Check, the result is NONE with no options.
    if (check == nullptr) {
        return "HEALTHCHECK NONE";
    }
    std::vector<std::string> words{"HEALTHCHECK"};
    // The timings are written in a fixed order, and each unset one is left out, e.g. HEALTHCHECK
    // --interval=30s --retries=3 CMD curl -f localhost.
    const std::pair<std::string_view, std::optional<std::chrono::nanoseconds>> timings[] = {
        {"interval", check->interval},
        {"timeout", check->timeout},
        {"start-period", check->start_period},
        {"start-interval", check->start_interval}};
    for (const auto& [name, value] : timings) {
        if (value) {
            words.push_back(fmt::format("--{}={}", name, duration_text(*value)));
        }
    }
    if (check->retries) {
        words.push_back(fmt::format("--retries={}", *check->retries));
    }
    words.push_back("CMD " + command_text(check->command));
    return fmt::format("{}", fmt::join(words, " "));
}

}  // namespace

std::string written_form(const Instruction& instruction) {
    return std::visit(
        [](const auto& item) -> std::string {
            using I = std::decay_t<decltype(item)>;
            const auto& value = item.value;
            if constexpr (std::is_same_v<I, Instruction::Run>) {
                return run_text(value);
            } else if constexpr (std::is_same_v<I, Instruction::Copy>) {
                return copy_text(value);
            } else if constexpr (std::is_same_v<I, Instruction::Add>) {
                return add_text(value);
            } else if constexpr (std::is_same_v<I, Instruction::Env>) {
                return "ENV " + pairs_text(value.vars);
            } else if constexpr (std::is_same_v<I, Instruction::Workdir>) {
                // WORKDIR, USER, STOPSIGNAL and MAINTAINER write their value as is, unquoted and
                // uncut.
                return "WORKDIR " + value;
            } else if constexpr (std::is_same_v<I, Instruction::Expose>) {
                return fmt::format("EXPOSE {}", fmt::join(value, " "));
            } else if constexpr (std::is_same_v<I, Instruction::Label>) {
                return "LABEL " + pairs_text(value);
            } else if constexpr (std::is_same_v<I, Instruction::User>) {
                return "USER " + value;
            } else if constexpr (std::is_same_v<I, Instruction::Entrypoint>) {
                return "ENTRYPOINT " + command_text(value);
            } else if constexpr (std::is_same_v<I, Instruction::Cmd>) {
                return "CMD " + command_text(value);
            } else if constexpr (std::is_same_v<I, Instruction::Volume>) {
                return "VOLUME " + json_array(value);
            } else if constexpr (std::is_same_v<I, Instruction::Shell>) {
                return "SHELL " + json_array(value);
            } else if constexpr (std::is_same_v<I, Instruction::Arg>) {
                // Only the default value is quoted, never the name; ARG X="a b" keeps its blank
                // inside one value.
                return "ARG " + (value.default_value
                                     ? value.name + "=" + quoted_if_needed(*value.default_value)
                                     : value.name);
            } else if constexpr (std::is_same_v<I, Instruction::Stopsignal>) {
                return "STOPSIGNAL " + value;
            } else if constexpr (std::is_same_v<I, Instruction::Healthcheck>) {
                return healthcheck_text(value);
            } else if constexpr (std::is_same_v<I, Instruction::Onbuild>) {
                // ONBUILD writes the alternative's text rather than its value, cut to its first
                // line.
                return "ONBUILD " + first_line(item.text);
            } else {
                // The last branch asserts Maintainer, so a new variant alternative with no branch
                // of its own fails to compile instead of being written as MAINTAINER.
                static_assert(std::is_same_v<I, Instruction::Maintainer>);
                return "MAINTAINER " + value;
            }
        },
        instruction.kind);
}

}  // namespace kelvo::builder
