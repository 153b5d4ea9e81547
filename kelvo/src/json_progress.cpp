/*
 * Turns each build event into one line of JSON for machine readers. format_json_event visits the
 * event variant and builds an object whose "event" key names the kind, with that event's fields
 * beside it. It then serialises the object compactly and appends a single '\n'. It keeps no state
 * between calls, so events can be formatted in any order.
 */
#include "json_progress.hpp"

#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

namespace kelvo::tool {

std::string format_json_event(const builder::BuildEvent& event) {
    // An indent of -1 writes no line breaks, and newlines inside strings are escaped. So a text
    // like "RUN \"x\"\n" stays on one line, and the appended '\n' is the record's only terminator.
    const nlohmann::json object = std::visit(
        [](const auto& e) -> nlohmann::json {
            using E = std::decay_t<decltype(e)>;
            // An unnamed stage gets a JSON null for "name" rather than a missing key, so every
            // stage object has the same three keys.
            if constexpr (std::is_same_v<E, builder::BuildPlanned>) {
                nlohmann::json stages = nlohmann::json::array();
                for (const builder::PlannedStage& stage : e.stages) {
                    stages.push_back(
                        {{"name", stage.name ? nlohmann::json(*stage.name) : nlohmann::json()},
                         {"base_image", stage.base_image},
                         {"instructions", stage.instructions}});
                }
                return {{"event", "build_planned"}, {"stages", std::move(stages)}};
            } else if constexpr (std::is_same_v<E, builder::StageStarted>) {
                return {{"event", "stage_started"},
                        {"stage", e.index},
                        {"name", e.name ? nlohmann::json(*e.name) : nlohmann::json()},
                        {"base_image", e.base_image}};
            } else if constexpr (std::is_same_v<E, builder::InstructionStarted>) {
                // The keys cross the field names: "instruction" carries `text` and "summary"
                // carries `instruction`.
                return {{"event", "instruction_started"},
                        {"stage", e.stage},
                        {"index", e.index},
                        {"instruction", e.text},
                        {"summary", e.instruction}};
            } else if constexpr (std::is_same_v<E, builder::Output>) {
                // The boolean becomes a string: is_stderr true gives "stream": "stderr".
                return {{"event", "output"},
                        {"line", e.line},
                        {"stream", e.is_stderr ? "stderr" : "stdout"}};
            } else if constexpr (std::is_same_v<E, builder::InstructionComplete>) {
                return {{"event", "instruction_complete"},
                        {"stage", e.stage},
                        {"index", e.index},
                        {"cached", e.cached}};
            } else if constexpr (std::is_same_v<E, builder::StageComplete>) {
                return {{"event", "stage_complete"}, {"stage", e.index}};
            } else if constexpr (std::is_same_v<E, builder::BuildComplete>) {
                return {{"event", "build_complete"}, {"image_id", e.image_id}};
            } else {
                // Every other alternative is matched above, so this branch takes whatever type is
                // left. The assert makes a new, unhandled alternative fail to compile instead of
                // being reported as build_failed.
                static_assert(std::is_same_v<E, builder::BuildFailed>);
                return {{"event", "build_failed"}, {"error", e.error}};
            }
        },
        event);
    // Output from commands need not be UTF-8: replace what is not instead of failing.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace kelvo::tool
