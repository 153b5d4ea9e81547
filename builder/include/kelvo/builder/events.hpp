#pragma once
// Progress notifications from a running build to whoever displays it. The build never waits
// for a display; its return value, not this stream, is the authoritative outcome.

#include <cstddef>
#include <kelvo/platform/channel.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvo::builder {

// One stage the build will run, in the order it runs them.
struct PlannedStage {
    std::optional<std::string> name;
    std::string base_image;  // as written in the build file
    std::size_t instructions = 0;
    bool operator==(const PlannedStage&) const = default;
};

// The first event of a build that got as far as reading its file: every stage it will run,
// so that a display knows the totals before the first stage starts. Stage positions in later
// events index this list.
struct BuildPlanned {
    std::vector<PlannedStage> stages;
    bool operator==(const BuildPlanned&) const = default;
};

struct StageStarted {
    std::size_t index = 0;
    std::optional<std::string> name;
    std::string base_image;  // as written in the build file, not as resolved
    bool operator==(const StageStarted&) const = default;
};

struct InstructionStarted {
    std::size_t stage = 0;
    std::size_t index = 0;
    std::string instruction;  // the instruction's structural summary text, for logs
    // The instruction as a Dockerfile writes it, on one line, variables substituted where the
    // build substitutes them: "COPY --from=builder /app ./".
    std::string text;
    bool operator==(const InstructionStarted&) const = default;
};

struct Output {
    std::string line;  // without its line terminator
    bool is_stderr = false;
    bool operator==(const Output&) const = default;
};

struct InstructionComplete {
    std::size_t stage = 0;
    std::size_t index = 0;
    bool cached = false;
    bool operator==(const InstructionComplete&) const = default;
};

struct StageComplete {
    std::size_t index = 0;
    bool operator==(const StageComplete&) const = default;
};

struct BuildComplete {
    std::string image_id;
    // The names the image carries: its tags, or the name the build gave an untagged image.
    std::vector<std::string> images{};
    // As buildah shows it ("12.3 MB"), when the build was asked to report it and buildah
    // could tell.
    std::optional<std::string> size{};
    bool operator==(const BuildComplete&) const = default;
};

struct BuildFailed {
    std::string error;  // the error's display text; the last event of a failed build
    bool operator==(const BuildFailed&) const = default;
};

using BuildEvent = std::variant<BuildPlanned, StageStarted, InstructionStarted, Output,
                                InstructionComplete, StageComplete, BuildComplete, BuildFailed>;

// The two ends of the unbounded event channel: a display keeps the receiver and hands a
// sender to the build.
using EventSender = platform::Sender<BuildEvent>;
using EventReceiver = platform::Receiver<BuildEvent>;

// A build without a sender produces no events at all.
using OptionalEventSender = std::optional<EventSender>;

// Queues `event` when there is a sender. Never waits; a receiver that has gone is ignored, so
// the build carries on unchanged.
void send_event(OptionalEventSender& sender, BuildEvent event);

}  // namespace kelvo::builder
