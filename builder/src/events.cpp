// Delivery of build events to an optional display.

#include "kelvo/builder/events.hpp"

#include <utility>

namespace kelvo::builder {

void send_event(OptionalEventSender& sender, BuildEvent event) {
    if (sender) {
        sender->send(std::move(event));
    }
}

}  // namespace kelvo::builder
