// Taking in the events of the build being followed.

#include <type_traits>
#include <utility>
#include <variant>

#include "views/build.hpp"

namespace kelvo::cli {

void BuildWizard::intake_events() {
    // Drains every pending event on each call and stops once the step leaves Build, so a closing
    // event ends the loop after it is applied.
    while (step == BuildStep::Build && events && progress) {
        auto received = events->try_recv();
        if (!received) {
            // An empty channel returns and waits for the next frame; only a disconnected one ends
            // the build.
            if (received.error() == platform::RecvError::Disconnected) {
                // The build ended without a closing event (or never started).
                progress->mark_lost();
                error = progress->error;
                step = BuildStep::Done;
            }
            return;
        }
        std::visit(
            [this](const auto& event) {
                using E = std::decay_t<decltype(event)>;
                if constexpr (std::is_same_v<E, builder::BuildComplete>) {
                    image_id = event.image_id;
                    step = BuildStep::Done;
                } else if constexpr (std::is_same_v<E, builder::BuildFailed>) {
                    error = event.error;
                    step = BuildStep::Done;
                }
            },
            *received);
        // The closing event is applied to progress too, after the step has changed.
        progress->apply_event(std::move(*received));
    }
}

}  // namespace kelvo::cli
