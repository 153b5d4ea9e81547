#pragma once
// Build events as JSON, one object per line, for tools and editors.

#include <kelvo/builder/events.hpp>
#include <string>

namespace kelvo::tool {

// One line: an object whose "event" names the kind, with the event's fields beside it.
std::string format_json_event(const builder::BuildEvent& event);

}  // namespace kelvo::tool
