// The final commit, the extra tags and the push.

#include <kelvo/platform/log.hpp>
#include <kelvo/platform/unicode_text.hpp>
#include <optional>
#include <string_view>

#include "build_run.hpp"
#include "image_names.hpp"
#include "kelvo/builder/buildah/auth_file.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

Result<std::string> BuildRun::commit_final() {
    const std::string name = final_image_name();
    // first is written as the base name annotation and second as the base digest. If the config
    // call fails, the commit is never attempted.
    if (final_base_) {
        // Made from a cache image, the container would name that image as the final image's
        // base; it names the stage's base, as without the cache.
        auto named = executor_.execute_checked(buildah::BuildahCommand::config(
            final_container_,
            {{"--annotation", "org.opencontainers.image.base.name=" + final_base_->first},
             {"--annotation", "org.opencontainers.image.base.digest=" + final_base_->second}},
            false));
        if (!named) {
            return std::unexpected(std::move(named.error()));
        }
    }
    // Only on success are the id and name recorded for image_names. When a cache key was computed
    // for the final stage, name_in_cache also gets the new id with that key.
    auto image_id = commit(final_container_, name, options_.squash);
    if (image_id) {
        final_image_ = *image_id;
        final_name_ = name;
        log::info(kBuilderLogTarget, "Committed final image: {} ({})", name, *image_id);
        if (final_key_) {
            name_in_cache(*image_id, *final_key_);
        }
    }
    return image_id;
}

// The first tag names the commit; with no tags, the default name is used instead.
std::string BuildRun::final_image_name() const {
    return options_.tags.empty() ? default_image_name() : options_.tags.front();
}

Result<void> BuildRun::apply_tags(const std::string& image_id) {
    // The commit gave the image its first tag.
    for (std::size_t i = 1; i < options_.tags.size(); ++i) {
        const std::string& tag = options_.tags[i];
        // Stops at the first tag that fails, and tags already applied stay on the image.
        if (auto tagged = executor_.execute_checked(buildah::BuildahCommand::tag(image_id, tag));
            !tagged) {
            return std::unexpected(std::move(tagged.error()));
        }
        log::debug(kBuilderLogTarget, "Applied tag: {}", tag);
    }
    return {};
}

Result<void> BuildRun::push_tags() {
    for (const std::string& tag : options_.tags) {
        // A separate auth file is made for each tag from that tag and the credentials. The
        // optional lives for one iteration only.
        std::optional<buildah::AuthFile> auth;
        if (options_.registry_auth) {
            auto created = buildah::AuthFile::create(tag, *options_.registry_auth);
            if (!created) {
                return std::unexpected(std::move(created.error()));
            }
            auth = std::move(*created);
        }
        // Without credentials of our own, buildah uses the user's login (its default auth
        // file, or REGISTRY_AUTH_FILE).
        const auto command =
            auth ? buildah::BuildahCommand::push(tag, *auth) : buildah::BuildahCommand::push(tag);
        send_event(options_.event_sender, Output{.line = "Pushing " + tag});
        auto pushed = executor_.execute_streaming(command, options_.event_sender);
        if (!pushed) {
            return std::unexpected(std::move(pushed.error()));
        }
        // A push that ran but exited non-zero still arrives as a value. Its exit code is checked
        // here and turned into a BuildahExecution error carrying the command text and buildah's
        // stderr.
        if (pushed->exit_code != 0) {
            return std::unexpected(BuildError::BuildahExecution{
                .command = command.to_command_string(),
                .exit_code = pushed->exit_code,
                .stderr_text = std::move(pushed->stderr_text),
            });
        }
        log::info(kBuilderLogTarget, "Pushed image: {}", tag);
    }
    return {};
}

std::vector<std::string> BuildRun::image_names() const {
    // Without tags, this is the single name commit_final recorded.
    return options_.tags.empty() ? std::vector<std::string>{final_name_} : options_.tags;
}

// Size in buildah's own format. A failed command or empty output gives nothing rather than an
// error.
std::optional<std::string> BuildRun::image_size(const std::string& image_id) const {
    auto command = buildah::BuildahCommand::subcommand("images");
    command.args.insert(command.args.end(), {"--noheading", "--format", "{{.Size}}", image_id});
    auto listed = executor_.execute(command);
    if (!listed || listed->exit_code != 0) {
        return std::nullopt;
    }
    // An image with several names is listed once for each.
    const std::string_view first_line =
        std::string_view(listed->stdout_text).substr(0, listed->stdout_text.find('\n'));
    const std::string size{platform::trim_white_space(first_line)};
    if (size.empty()) {
        return std::nullopt;
    }
    return size;
}

}  // namespace kelvo::builder
