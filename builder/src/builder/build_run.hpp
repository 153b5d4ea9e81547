#pragma once
// One build's work in buildah: a working container per stage, the instructions run in it,
// intermediate and final commits, tags, push, and the removal of what the build made.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "built_stages.hpp"
#include "kelvo/builder/buildah/executor.hpp"
#include "kelvo/builder/image_builder.hpp"

namespace kelvo::builder {

class BuildRun {
  public:
    BuildRun(const buildah::BuildahExecutor& executor, BuildOptions& options)
        : executor_(executor), options_(options) {}

    // Runs the stages in order and commits the last one's container as the final image,
    // named after the first tag (or the time), then applies the other tags. Gives the
    // image id.
    Result<std::string> build_image(std::span<const Stage> stages);

    // Removes the containers still there (after `build_image`, the final one) and the
    // intermediate images; outcomes are ignored. Also the way out of a failure, so that a
    // failed build leaves nothing of its own behind but a final image already committed.
    void remove_temporaries();

    // Pushes every tag in order, credentials through a private auth file.
    Result<void> push_tags();

  private:
    Result<void> run_stage(const Stage& stage, std::size_t position, bool last);
    Result<std::string> create_container(const Stage& stage);
    Result<void> run_instruction(const Instruction& instruction, const std::string& container,
                                 std::size_t position, std::size_t index);
    Result<std::string> commit_final();
    Result<void> apply_tags(const std::string& image_id);

    Result<std::string> commit(const std::string& container, const std::string& image, bool squash);
    void remove_container(std::string container);

    const buildah::BuildahExecutor& executor_;
    BuildOptions& options_;
    BuiltStages built_;
    // Created and not removed yet, oldest first.
    std::vector<std::string> containers_;
    // The current stage's working directory: where later COPY --from sources are found.
    std::string workdir_ = "/";
};

}  // namespace kelvo::builder
