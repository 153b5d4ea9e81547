#pragma once
// Running a build against the fake buildah and reading back what it did: the calls (with
// the paths and times that change from run to run replaced by placeholders), the events in
// a compact text form, and the outcome as one line.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "../support/fake_buildah.hpp"
#include "../support/temp_dir.hpp"
#include "kelvo/builder/alternative.hpp"
#include "kelvo/builder/image_builder.hpp"

namespace kelvo::builder::test_support {

using Configure = std::function<ImageBuilder(ImageBuilder)>;

inline ImageBuilder unchanged(ImageBuilder builder) {
    return builder;
}

// "BuildPlanned builder=2 -=1", "StageStarted 0 builder alpine", "Output err: boom", "BuildComplete
// abc a:1 b:2 (2.3 KB)", ...
inline std::string describe(const BuildEvent& event) {
    return std::visit(
        Overloaded{
            [](const BuildPlanned& e) {
                std::string text = "BuildPlanned";
                for (const PlannedStage& stage : e.stages) {
                    text +=
                        " " + stage.name.value_or("-") + "=" + std::to_string(stage.instructions);
                }
                return text;
            },
            [](const StageStarted& e) {
                return "StageStarted " + std::to_string(e.index) + " " + e.name.value_or("-") +
                       " " + e.base_image;
            },
            [](const InstructionStarted& e) {
                return "InstructionStarted " + std::to_string(e.stage) + " " +
                       std::to_string(e.index) + " " + e.instruction;
            },
            [](const Output& e) {
                return std::string(e.is_stderr ? "Output err: " : "Output out: ") + e.line;
            },
            [](const InstructionComplete& e) {
                return "InstructionComplete " + std::to_string(e.stage) + " " +
                       std::to_string(e.index) + (e.cached ? " cached" : "");
            },
            [](const StageComplete& e) { return "StageComplete " + std::to_string(e.index); },
            [](const BuildComplete& e) {
                std::string text = "BuildComplete " + e.image_id;
                for (const std::string& image : e.images) {
                    text += " " + image;
                }
                return e.size ? text + " (" + *e.size + ")" : text;
            },
            [](const BuildFailed& e) { return "BuildFailed " + e.error; },
        },
        event);
}

// "image abc, tags a:1 b:2", or the error's message.
inline std::string describe(const Result<BuildResult>& result) {
    if (!result) {
        return result.error().message();
    }
    std::string text = "image " + result->image_id + ", tags";
    for (const std::string& tag : result->tags) {
        text += " " + tag;
    }
    return text;
}

struct BuildRecord {
    Result<BuildResult> result;
    std::vector<std::string> events;
    std::vector<Argv> calls;
};

// A fake buildah, a context directory, and the time window of the builds run on them.
class BuildHarness {
  public:
    const FakeBuildah& fake() const { return fake_; }
    const std::filesystem::path& context() const { return context_.path(); }
    void write(const std::filesystem::path& relative, std::string_view text) const {
        context_.write(relative, text);
    }

    // Creates a builder for the context (or `context`), configures it and builds, with an
    // event channel.
    BuildRecord build(const Configure& configure = unchanged) {
        return build_in(context(), configure);
    }

    BuildRecord build_in(const std::filesystem::path& context, const Configure& configure) {
        started_ = seconds_now();
        auto created = ImageBuilder::create(context);
        if (!created) {
            ADD_FAILURE() << created.error().message();
            return {.result = std::unexpected(created.error()), .events = {}, .calls = calls()};
        }
        auto [sender, receiver] = platform::make_channel<BuildEvent>();
        // One job: the calls come in one order. A case may ask for more.
        auto result =
            configure(std::move(*created).jobs(1).event_sender(std::move(sender))).build();
        finished_ = seconds_now();
        std::vector<std::string> events;
        while (auto event = receiver.try_recv()) {
            events.push_back(describe(*event));
        }
        return {.result = std::move(result), .events = std::move(events), .calls = calls()};
    }

    // Every call so far, with the context as {ctx}, an auth file as {authfile}, the build's
    // private directory as {scratch}, the build's id in an image name as {id} and the seconds
    // of a time-stamped image name as {s} (checked to lie within the last build).
    std::vector<Argv> calls() const {
        std::vector<Argv> calls = fake_.calls();
        for (Argv& argv : calls) {
            for (std::size_t i = 0; i < argv.size(); ++i) {
                if (i > 0 && argv[i - 1] == "--authfile") {
                    EXPECT_FALSE(std::filesystem::exists(argv[i])) << "auth file left behind";
                    argv[i] = "{authfile}";
                }
                argv[i] = placeholders(argv[i]);
            }
        }
        return calls;
    }

    std::string placeholders(std::string text) const {
        const std::string context_text = context().string();
        for (auto at = text.find(context_text); at != std::string::npos;
             at = text.find(context_text)) {
            text.replace(at, context_text.size(), "{ctx}");
        }
        static const std::regex scratch(R"([^\s]*/kelvo-build-[A-Za-z0-9]{6}(?=/|$))");
        text = std::regex_replace(text, scratch, "{scratch}");
        static const std::regex build_id(
            R"((kelvo-build-(stage-[^:\s]*:|dep-[^:\s]*:[0-9]+-))[0-9a-f]{8})");
        text = std::regex_replace(text, build_id, "$1{id}");
        static const std::regex stamped(R"(kelvo-build(-dep-[^:\s]*)?:([0-9]+))");
        std::string result;
        auto rest = text.cbegin();
        for (std::smatch match; std::regex_search(rest, text.cend(), match, stamped);
             rest = match.suffix().first) {
            const auto seconds = std::stoull(match[2].str());
            EXPECT_GE(seconds, started_) << text;
            EXPECT_LE(seconds, finished_) << text;
            result.append(rest, match[2].first).append("{s}");
        }
        return result.append(rest, text.cend());
    }

  private:
    static std::uint64_t seconds_now() {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    }

    FakeBuildah fake_;
    TempDir context_;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
};

}  // namespace kelvo::builder::test_support
