#include "pending_config.hpp"

#include <algorithm>

namespace kelvo::builder {

namespace {

bool is_healthcheck(const std::string& flag) {
    return flag.starts_with("--healthcheck");
}

}  // namespace

bool PendingConfig::add(const buildah::BuildahCommand& config) {
    // Global options, "config", maybe "--add-history", flag and value pairs, the container.
    const std::vector<std::string>& args = config.args;
    const auto subcommand = std::ranges::find(args, "config");
    std::size_t first = static_cast<std::size_t>(subcommand - args.begin()) + 1;
    const bool history = first < args.size() && args[first] == "--add-history";
    if (history) {
        ++first;
    }
    const std::size_t end = args.empty() ? 0 : args.size() - 1;
    std::vector<std::pair<std::string, std::string>> options;
    for (std::size_t i = first; i + 2 <= end; i += 2) {
        options.emplace_back(args[i], args[i + 1]);
    }
    const auto sets_healthcheck = [](const auto& list) {
        return std::ranges::any_of(list,
                                   [](const auto& option) { return is_healthcheck(option.first); });
    };
    if (sets_healthcheck(options) && sets_healthcheck(options_)) {
        return false;
    }
    // buildah writes every variable of a call into its ENV history entry: one the build file
    // does not set (the default PATH) stays out of the entry of one it does.
    const auto sets_env = [](const auto& list) {
        return std::ranges::any_of(list,
                                   [](const auto& option) { return option.first == "--env"; });
    };
    if (history != history_ && sets_env(options) && sets_env(options_)) {
        return false;
    }
    for (auto global = args.begin(); global != subcommand; ++global) {
        if (std::ranges::find(globals_, *global) == globals_.end()) {
            globals_.push_back(*global);
        }
    }
    options_.insert(options_.end(), options.begin(), options.end());
    history_ = history_ || history;
    return true;
}

std::vector<std::string> PendingConfig::run_options() const {
    std::vector<std::string> run;
    for (const auto& [flag, value] : options_) {
        if (flag == "--env") {
            // buildah config expands '$' in values, which come with each '$' doubled; buildah
            // run takes them as they are.
            std::string plain;
            for (std::size_t i = 0; i < value.size(); ++i) {
                plain += value[i];
                if (value[i] == '$' && i + 1 < value.size() && value[i + 1] == '$') {
                    ++i;
                }
            }
            run.insert(run.end(), {flag, std::move(plain)});
        } else if (flag == "--workingdir" || flag == "--user") {
            run.insert(run.end(), {flag, value});
        }
    }
    return run;
}

void PendingConfig::add_workdir(const std::string& directory) {
    if (std::ranges::find(workdirs_, directory) == workdirs_.end()) {
        workdirs_.push_back(directory);
    }
}

void PendingConfig::made_by_copy(const std::string& directory) {
    std::erase_if(workdirs_, [&](const std::string& workdir) {
        return directory == workdir ||
               (directory.starts_with(workdir) &&
                (workdir.ends_with('/') || directory[workdir.size()] == '/'));
    });
}

void PendingConfig::drop_settings() {
    options_.clear();
    globals_.clear();
    history_ = false;
}

std::vector<buildah::BuildahCommand> PendingConfig::take(
    const std::string& container, const std::filesystem::path& empty_directory) {
    std::vector<buildah::BuildahCommand> commands = take_directories(container, empty_directory);
    if (!options_.empty()) {
        commands.push_back(buildah::BuildahCommand::config(container, options_, history_));
        commands.back().args.insert(commands.back().args.begin(), globals_.begin(), globals_.end());
    }
    drop_settings();
    return commands;
}

std::vector<buildah::BuildahCommand> PendingConfig::take_directories(
    const std::string& container, const std::filesystem::path& empty_directory) {
    std::vector<buildah::BuildahCommand> commands;
    for (const std::string& directory : workdirs_) {
        // Making a directory makes its parents the same way.
        const bool made_later = std::ranges::any_of(workdirs_, [&](const std::string& other) {
            return other.starts_with(directory) && other.size() > directory.size() &&
                   (directory.ends_with('/') || other[directory.size()] == '/');
        });
        if (made_later) {
            continue;
        }
        // Copying an empty directory makes the missing ones, owned by root, and leaves existing
        // ones as they are.
        commands.push_back(
            buildah::BuildahCommand::copy_directory(container, empty_directory, {}, directory));
    }
    workdirs_.clear();
    return commands;
}

}  // namespace kelvo::builder
