#pragma once
// Configuration changes held back, so that consecutive ones reach buildah as one `buildah
// config` instead of a process each, and the working directories WORKDIR names, made just
// before anything reads the container.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kelvo/builder/buildah/command.hpp"

namespace kelvo::builder {

class PendingConfig {
  public:
    // False when `config` (a `buildah config` command) cannot join what is held: it sets a
    // health check while one is held, whose options buildah combines. Apply what is held first.
    [[nodiscard]] bool add(const buildah::BuildahCommand& config);
    void add_workdir(const std::string& directory);
    // A copy is about to make `directory` and the directories above it, the way WORKDIR makes
    // them (owned by root): the working directories among them need no copy of their own.
    void made_by_copy(const std::string& directory);
    // Whether applying what is held adds history entries (an ENV is among it).
    [[nodiscard]] bool writes_history() const { return history_; }
    // What `buildah run` needs of the settings held, as its own options: the environment, the
    // working directory and the user; no other setting reaches the command it runs.
    [[nodiscard]] std::vector<std::string> run_options() const;

    // Forgets the settings held, keeping the directories to make.
    void drop_settings();

    // The commands that apply what is held, the directories first; empties it. buildah applies
    // a setting given twice in one call as the last one, as two calls would.
    std::vector<buildah::BuildahCommand> take(const std::string& container,
                                              const std::filesystem::path& empty_directory);
    // The commands that make the directories held, which are then no longer held; the
    // settings stay.
    std::vector<buildah::BuildahCommand> take_directories(
        const std::string& container, const std::filesystem::path& empty_directory);

  private:
    std::vector<std::pair<std::string, std::string>> options_;
    bool history_ = false;
    // Options for buildah itself, such as the log level that keeps "$$" from being warned
    // about.
    std::vector<std::string> globals_;
    std::vector<std::string> workdirs_;
};

}  // namespace kelvo::builder
