#pragma once
// Catches every log record of a test in a file sink, for asserting exact log lines.

#include <gtest/gtest.h>

#include <kelvo/platform/log_filter.hpp>
#include <kelvo/platform/log_sink.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace kelvo::builder::test_support {

class LogCapture {
  public:
    LogCapture() {
        auto guard = platform::log::install_file_sink(
            dir_.path() / "test.log", platform::log::Filter(platform::log::LevelFilter::Trace));
        if (!guard) {
            ADD_FAILURE() << "cannot install the log sink: " << guard.error();
            return;
        }
        guard_.emplace(std::move(*guard));
    }

    // Stops capturing and gives the records without their time stamps, such as
    // "DEBUG execute{command=buildah rm c1}: kelvo_builder::buildah::executor: Executing …".
    std::vector<std::string> lines() {
        if (guard_) {
            guard_->release();
            guard_.reset();
        }
        std::vector<std::string> result;
        std::istringstream text(read_text(dir_.path() / "test.log"));
        for (std::string line; std::getline(text, line);) {
            const auto start = line.find_first_not_of(' ', line.find(' '));
            result.push_back(line.substr(start));
        }
        return result;
    }

  private:
    TempDir dir_;
    std::optional<platform::log::SinkGuard> guard_;
};

}  // namespace kelvo::builder::test_support
