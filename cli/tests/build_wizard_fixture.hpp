#pragma once
// A build wizard on a temporary context holding a Dockerfile, whose builds are recorded
// instead of run: each start keeps its settings, the sending end of its channel and its stop
// source, so a test can play the build's part by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvo/platform/utf8.hpp"
#include "named_keys.hpp"
#include "temp_tree.hpp"
#include "views/build_wizard.hpp"

namespace kelvo::cli::testing {

inline termui::KeyEvent ch(char32_t c) {
    return termui::KeyEvent::character(c);
}

// One character key per character of UTF-8 `text`.
inline std::vector<termui::KeyEvent> text_keys(std::string_view text) {
    std::vector<termui::KeyEvent> keys;
    while (!text.empty()) {
        const auto decoded = platform::decode_utf8(text);
        keys.push_back(ch(decoded.code_point));
        text.remove_prefix(decoded.length);
    }
    return keys;
}

struct StartedBuilds {
    std::vector<BuildSettings> settings;
    std::vector<builder::EventSender> senders;
    std::vector<std::stop_source> stops;

    BuildStarter starter() {
        return [this](BuildSettings started, builder::EventSender events) {
            settings.push_back(std::move(started));
            senders.push_back(std::move(events));
            return stops.emplace_back();
        };
    }
};

class WizardTest : public ::testing::Test {
  protected:
    static std::filesystem::path with_dockerfile(const TempTree& tree) {
        tree.dir("sub");
        tree.file("Dockerfile", "FROM scratch\n");
        return tree.root();
    }

    ViewAction press(const termui::KeyEvent& key) { return wizard_.handle_key(key); }
    void press_all(const std::vector<termui::KeyEvent>& keys) {
        for (const auto& key : keys) {
            press(key);
        }
    }
    void type(std::string_view text) { press_all(text_keys(text)); }

    // Source: moves the picker to the Dockerfile and chooses it.
    void choose_dockerfile() {
        for (int i = 0;
             i < 10 && wizard_.picker.entries()[wizard_.picker.selected()].name != "Dockerfile";
             ++i) {
            press(kDown);
        }
        press(kEnter);
        ASSERT_EQ(wizard_.step, BuildStep::Configure);
    }

    // From Source to a started build, with the tags and build arguments typed in Configure.
    void start_build(const std::vector<std::string>& tags = {},
                     const std::vector<std::string>& args = {}) {
        choose_dockerfile();
        press(kTab);
        for (const auto& tag : tags) {
            type(tag);
            press(kTab);
            press(kBackTab);
        }
        press(kTab);
        for (const auto& arg : args) {
            type(arg);
            press(kTab);
            press(kBackTab);
        }
        press(kEnter);
        press(kEnter);
        ASSERT_EQ(wizard_.step, BuildStep::Build);
        ASSERT_EQ(started_.senders.size(), 1u);
    }

    // The sending end of the last build started.
    builder::EventSender& sender() { return started_.senders.back(); }
    void send(builder::BuildEvent event) { ASSERT_TRUE(sender().send(std::move(event))); }
    // Lets the build end: the channel then reports the sender gone.
    void drop_sender() { started_.senders.clear(); }

    TempTree tree_;
    StartedBuilds started_;
    BuildWizard wizard_{with_dockerfile(tree_), started_.starter()};
};

}  // namespace kelvo::cli::testing
