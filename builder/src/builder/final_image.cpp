// The final commit, the extra tags and the push.

#include <kelvo/platform/log.hpp>

#include "build_run.hpp"
#include "image_names.hpp"
#include "kelvo/builder/buildah/auth_file.hpp"
#include "log_target.hpp"

namespace kelvo::builder {

namespace log = platform::log;

Result<std::string> BuildRun::commit_final() {
    const std::string name = options_.tags.empty() ? default_image_name() : options_.tags.front();
    auto image_id = commit(containers_.back(), name, options_.squash);
    if (image_id) {
        final_image_ = *image_id;
        log::info(kBuilderLogTarget, "Committed final image: {} ({})", name, *image_id);
    }
    return image_id;
}

Result<void> BuildRun::apply_tags(const std::string& image_id) {
    // The commit gave the image its first tag.
    for (std::size_t i = 1; i < options_.tags.size(); ++i) {
        const std::string& tag = options_.tags[i];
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
        Result<buildah::CommandOutput> pushed;
        if (options_.registry_auth) {
            auto auth = buildah::AuthFile::create(tag, *options_.registry_auth);
            if (!auth) {
                return std::unexpected(std::move(auth.error()));
            }
            pushed = executor_.execute_checked(buildah::BuildahCommand::push(tag, *auth));
        } else {
            pushed = executor_.execute_checked(buildah::BuildahCommand::push(tag));
        }
        if (!pushed) {
            return std::unexpected(std::move(pushed.error()));
        }
        log::info(kBuilderLogTarget, "Pushed image: {}", tag);
    }
    return {};
}

}  // namespace kelvo::builder
