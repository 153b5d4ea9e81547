#include "plain_progress.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <type_traits>
#include <variant>

namespace kelvo::tool {

std::string PlainProgress::format(const builder::BuildEvent& event, Clock::time_point now) {
    return std::visit(
        [&](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, builder::StageStarted>) {
                stage_start_ = now;
                return fmt::format("[{}] FROM {}{}\n", e.index + 1, e.base_image,
                                   e.name ? " AS " + *e.name : std::string());
            } else if constexpr (std::is_same_v<E, builder::InstructionStarted>) {
                instruction_start_ = now;
                return fmt::format("[{}] STEP {}: {}\n", e.stage + 1, e.index + 1, e.instruction);
            } else if constexpr (std::is_same_v<E, builder::Output>) {
                return e.line + "\n";
            } else if constexpr (std::is_same_v<E, builder::InstructionComplete>) {
                return fmt::format("[{}] STEP {}: {} in {}\n", e.stage + 1, e.index + 1,
                                   e.cached ? "cached" : "done",
                                   format_elapsed(now - instruction_start_));
            } else if constexpr (std::is_same_v<E, builder::StageComplete>) {
                return fmt::format("[{}] stage done in {}\n", e.index + 1,
                                   format_elapsed(now - stage_start_));
            } else {
                return {};
            }
        },
        event);
}

std::string format_elapsed(Clock::duration elapsed) {
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    return fmt::format("{}.{}s", tenths / 10, tenths % 10);
}

std::string format_summary(const builder::BuildResult& result) {
    std::string text = fmt::format("Image: {}\n", result.image_id);
    if (!result.tags.empty()) {
        text += fmt::format("Tags: {}\n", fmt::join(result.tags, ", "));
    }
    text += fmt::format("Total time: {}\n",
                        format_elapsed(std::chrono::milliseconds(result.build_time_ms)));
    return text;
}

}  // namespace kelvo::tool
