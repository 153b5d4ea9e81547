// RUN: its flags, the mounts of --mount, and the command text the shell gets when the command
// has heredocs.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvo/builder/dockerfile/run_mount.hpp"
#include "parser_instructions.hpp"
#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile {
namespace {

struct Option {
    std::string_view written;               // as given, for messages
    std::string key;                        // lower case
    std::optional<std::string_view> value;  // none for a bare switch
};

std::vector<Option> split_options(std::string_view mount_text) {
    std::vector<Option> options;
    std::size_t begin = 0;
    while (begin <= mount_text.size()) {
        auto end = mount_text.find(',', begin);
        if (end == std::string_view::npos) {
            end = mount_text.size();
        }
        const auto written = mount_text.substr(begin, end - begin);
        const auto equals = written.find('=');
        Option option{written, syntax::ascii_lower(written.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) {
            option.value = written.substr(equals + 1);
        }
        options.push_back(std::move(option));
        begin = end + 1;
    }
    return options;
}

BuildError refused(std::string reason) {
    return invalid_instruction("RUN", std::move(reason));
}

BuildError bad_value(const Option& option) {
    return refused(fmt::format("invalid mount option: {}", option.written));
}

template <typename Number>
std::optional<Number> read_number(std::string_view text, int base) {
    Number number{};
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number, base);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

// A number of bytes, or of kibibytes, mebibytes or gibibytes with the unit after it.
std::optional<std::uint64_t> read_size(std::string_view text) {
    struct Unit {
        std::string_view name;
        int shift;
    };
    constexpr std::array<Unit, 8> kUnits{
        {{"", 0}, {"b", 0}, {"k", 10}, {"kb", 10}, {"m", 20}, {"mb", 20}, {"g", 30}, {"gb", 30}}};
    const auto unit_start = std::min(text.find_first_not_of("0123456789"), text.size());
    const auto unit = syntax::ascii_lower(text.substr(unit_start));
    const auto known = std::ranges::find(kUnits, unit, &Unit::name);
    const auto number = read_number<std::uint64_t>(text.substr(0, unit_start), 10);
    if (known == kUnits.end() || !number ||
        *number > (std::numeric_limits<std::uint64_t>::max() >> known->shift)) {
        return std::nullopt;
    }
    return *number << known->shift;
}

// One option, and its value read as each kind of option needs it; a value that does not fit
// gives the error that names the option.
class OptionReader {
  public:
    explicit OptionReader(const Option& option) : option_(option) {}

    bool is(std::string_view key) const { return option_.key == key; }
    bool is_target() const { return is("target") || is("dst") || is("destination"); }
    bool is_source() const { return is("source") || is("src"); }

    Result<std::string> text() const {
        if (!option_.value || option_.value->empty()) {
            return std::unexpected(bad_value(option_));
        }
        return std::string(*option_.value);
    }

    // A bare switch is on; "ro=" is neither on nor off.
    Result<bool> on() const {
        if (!option_.value) {
            return true;
        }
        const auto value = option_.value->empty() ? std::nullopt : read_switch(*option_.value);
        if (!value) {
            return std::unexpected(bad_value(option_));
        }
        return *value;
    }
    Result<bool> off() const {
        auto value = on();
        if (!value) {
            return value;
        }
        return !*value;
    }

    // A user or group id.
    Result<std::uint32_t> id_number() const {
        const auto value = read_number<std::uint32_t>(option_.value.value_or(""), 10);
        if (!value) {
            return std::unexpected(bad_value(option_));
        }
        return *value;
    }

    // Permission bits in octal.
    Result<std::uint32_t> mode() const {
        const auto value = read_number<std::uint32_t>(option_.value.value_or(""), 8);
        if (!value || *value > 07777) {
            return std::unexpected(bad_value(option_));
        }
        return *value;
    }

    Result<std::uint64_t> size() const {
        const auto value = read_size(option_.value.value_or(""));
        if (!value) {
            return std::unexpected(bad_value(option_));
        }
        return *value;
    }

    Result<CacheSharing> sharing() const {
        const auto value = option_.value.value_or("");
        if (value == "locked") {
            return CacheSharing::Locked;
        }
        if (value == "shared") {
            return CacheSharing::Shared;
        }
        if (value == "private") {
            return CacheSharing::Private;
        }
        return std::unexpected(bad_value(option_));
    }

  private:
    const Option& option_;
};

// Stores `read` in `field` and gives true, or gives the error.
template <typename Field, typename Value>
Result<bool> store(Field& field, Result<Value> read) {
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    field = std::move(*read);
    return true;
}

Result<bool> read_ownership(MountOwnership& ownership, const OptionReader& option) {
    if (option.is("mode")) {
        return store(ownership.mode, option.mode());
    }
    if (option.is("uid")) {
        return store(ownership.uid, option.id_number());
    }
    if (option.is("gid")) {
        return store(ownership.gid, option.id_number());
    }
    return false;
}

Result<bool> read_option(RunMount::Bind& mount, const OptionReader& option) {
    if (option.is_target()) {
        return store(mount.target, option.text());
    }
    if (option.is_source()) {
        return store(mount.source, option.text());
    }
    if (option.is("from")) {
        return store(mount.from, option.text());
    }
    if (option.is("ro") || option.is("readonly")) {
        return store(mount.readonly, option.on());
    }
    if (option.is("rw") || option.is("readwrite")) {
        return store(mount.readonly, option.off());
    }
    return false;
}

Result<bool> read_option(RunMount::Cache& mount, const OptionReader& option) {
    if (option.is_target()) {
        return store(mount.target, option.text());
    }
    if (option.is("id")) {
        return store(mount.id, option.text());
    }
    if (option.is("sharing")) {
        return store(mount.sharing, option.sharing());
    }
    if (option.is("ro") || option.is("readonly")) {
        return store(mount.readonly, option.on());
    }
    if (option.is("from")) {
        return store(mount.from, option.text());
    }
    if (option.is_source()) {
        return store(mount.source, option.text());
    }
    return read_ownership(mount.ownership, option);
}

Result<bool> read_option(RunMount::Tmpfs& mount, const OptionReader& option) {
    if (option.is_target()) {
        return store(mount.target, option.text());
    }
    if (option.is("size")) {
        return store(mount.size, option.size());
    }
    return false;
}

Result<bool> read_option(RunMount::Secret& mount, const OptionReader& option) {
    if (option.is_target()) {
        return store(mount.target, option.text());
    }
    if (option.is("id")) {
        return store(mount.id, option.text());
    }
    if (option.is("required")) {
        return store(mount.required, option.on());
    }
    if (option.is("env")) {
        return store(mount.env, option.text());
    }
    return read_ownership(mount.ownership, option);
}

Result<bool> read_option(RunMount::Ssh& mount, const OptionReader& option) {
    if (option.is_target()) {
        return store(mount.target, option.text());
    }
    if (option.is("id")) {
        return store(mount.id, option.text());
    }
    if (option.is("required")) {
        return store(mount.required, option.on());
    }
    return read_ownership(mount.ownership, option);
}

template <typename Mount>
constexpr bool kNeedsTarget =
    std::same_as<Mount, RunMount::Bind> || std::same_as<Mount, RunMount::Cache> ||
    std::same_as<Mount, RunMount::Tmpfs>;

template <typename Mount>
Result<RunMount> read_mount(const std::vector<Option>& options, std::string_view type) {
    Mount mount;
    if constexpr (std::same_as<Mount, RunMount::Bind>) {
        mount.readonly = true;
    }
    for (const auto& option : options) {
        if (option.key == "type") {
            continue;
        }
        auto known = read_option(mount, OptionReader(option));
        if (!known) {
            return std::unexpected(std::move(known.error()));
        }
        if (!*known) {
            return std::unexpected(
                refused(fmt::format("unknown {} mount option: {}", type, option.key)));
        }
    }
    if constexpr (kNeedsTarget<Mount>) {
        if (mount.target.empty()) {
            return std::unexpected(refused(fmt::format("{} mount needs a target", type)));
        }
    }
    if constexpr (std::same_as<Mount, RunMount::Secret>) {
        // The id defaults to the file name of the target.
        if (mount.id.empty()) {
            // Without a "/", rfind gives npos and npos + 1 is 0: the whole target.
            mount.id = mount.target.substr(mount.target.rfind('/') + 1);
        }
        if (mount.id.empty()) {
            return std::unexpected(refused("secret mount needs an id or a target"));
        }
    }
    return RunMount(std::move(mount));
}

// The value of RUN --mount: "type=cache,target=/root/.npm,sharing=locked". Options separated
// by commas, each "key=value" or a bare switch ("ro"); keys in any letter case. The type (bind
// unless given) decides which options count. An unknown type or option, a bad value, or a
// bind, cache or tmpfs mount without a target is `InvalidInstruction` for RUN. A bind mount is
// read-only unless "rw" is given.
Result<RunMount> read_run_mount(std::string_view mount_text) {
    const auto options = split_options(mount_text);
    std::string_view type = "bind";
    for (const auto& option : options) {
        if (option.key == "type") {
            type = option.value.value_or("");
        }
    }
    if (type == "bind") {
        return read_mount<RunMount::Bind>(options, type);
    }
    if (type == "cache") {
        return read_mount<RunMount::Cache>(options, type);
    }
    if (type == "tmpfs") {
        return read_mount<RunMount::Tmpfs>(options, type);
    }
    if (type == "secret") {
        return read_mount<RunMount::Secret>(options, type);
    }
    if (type == "ssh") {
        return read_mount<RunMount::Ssh>(options, type);
    }
    return std::unexpected(refused(fmt::format("unknown mount type: {}", type)));
}

// `text` in single quotes, as a shell reads it back.
std::string shell_quoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    return quoted + "'";
}

// A heredoc that is the whole command is the script itself. With a "#!" line the script is
// a program of its own: it is written to a temporary file, run, and removed, and its exit
// status is the command's. The heredoc's own delimiter can end the copy, since no line of
// the body is that delimiter.
std::string script_command(const syntax::Heredoc& heredoc) {
    auto body = heredoc.content();
    if (!body.starts_with("#!")) {
        return body;
    }
    const auto delimiter = shell_quoted(heredoc.delimiter);
    return fmt::format(
        "kelvo_script=$(mktemp) || exit\n"
        "cat > \"$kelvo_script\" <<{}\n"
        "{}{}\n"
        "chmod +x \"$kelvo_script\" && \"$kelvo_script\"\n"
        "kelvo_status=$?\n"
        "rm -f \"$kelvo_script\"\n"
        "exit $kelvo_status",
        delimiter, body, heredoc.delimiter);
}

// The shell reads heredocs itself: the command line, then every body and terminator line as
// written.
ShellOrExec run_command(const syntax::RunNode& node) {
    if (node.heredocs.empty()) {
        return to_command(node.command);
    }
    auto text = std::get<syntax::ContinuedText>(node.command).text();
    if (node.heredocs.size() == 1 && text == node.heredocs.front().marker) {
        return ShellOrExec::Shell{script_command(node.heredocs.front())};
    }
    for (const auto& heredoc : node.heredocs) {
        for (const auto& line : heredoc.lines) {
            text += '\n' + line;
        }
        text += '\n' + heredoc.terminator;
    }
    return ShellOrExec::Shell{std::move(text)};
}

template <typename Value>
Result<Value> read_choice(const syntax::Flag& flag,
                          std::initializer_list<std::pair<std::string_view, Value>> choices) {
    for (const auto& [name, value] : choices) {
        if (flag.value == name) {
            return value;
        }
    }
    return std::unexpected(
        invalid_instruction("RUN", fmt::format("invalid --{} value: {}", flag.name, flag.value)));
}

}  // namespace

Converted convert_node(const syntax::RunNode& node) {
    RunInstruction run{.command = run_command(node)};
    for (const auto& flag : node.flags) {
        if (flag.name == "mount") {
            auto mount = read_run_mount(flag.value);
            if (!mount) {
                return std::unexpected(std::move(mount.error()));
            }
            run.mounts.push_back(std::move(*mount));
        } else if (flag.name == "network") {
            auto network = read_choice<RunNetwork>(flag, {{"default", RunNetwork::Default},
                                                          {"none", RunNetwork::None},
                                                          {"host", RunNetwork::Host}});
            if (!network) {
                return std::unexpected(std::move(network.error()));
            }
            run.network = *network;
        } else if (flag.name == "security") {
            auto security = read_choice<RunSecurity>(
                flag, {{"sandbox", RunSecurity::Sandbox}, {"insecure", RunSecurity::Insecure}});
            if (!security) {
                return std::unexpected(std::move(security.error()));
            }
            run.security = *security;
        } else {
            return std::unexpected(
                invalid_instruction("RUN", fmt::format("unknown flag: --{}", flag.name)));
        }
    }
    return Instruction{Instruction::Run{std::move(run)}};
}

}  // namespace kelvo::builder::dockerfile
