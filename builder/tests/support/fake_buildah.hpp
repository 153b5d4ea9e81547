#pragma once
// The fake buildah (tests/support/fake-buildah) installed where discovery looks first:
// a temporary HOME whose .kelvo/bin/buildah it is, with its call log and scenario file.
//
//     FakeBuildah fake;                        // HOME, FAKE_BUILDAH_LOG, FAKE_BUILDAH_SCENARIO set
//     fake.answer("run * -- /bin/sh -c false", 1, "", "boom\n");
//     ... build ...
//     EXPECT_EQ(fake.calls()[0], (Argv{"from", "docker.io/library/alpine:latest"}));
//
// The environment is restored when the object goes.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "scoped_env.hpp"
#include "temp_dir.hpp"

namespace kelvo::builder::test_support {

using Argv = std::vector<std::string>;

inline std::filesystem::path fake_buildah_script() {
    return std::filesystem::path(KELVO_SOURCE_DIR) / "builder/tests/support/fake-buildah";
}

class FakeBuildah {
  public:
    FakeBuildah() {
        std::filesystem::create_directories(program().parent_path());
        std::filesystem::copy_file(fake_buildah_script(), program());
        std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
        env_.set("HOME", home().string());
        env_.set("FAKE_BUILDAH_LOG", log_file().string());
        env_.set("FAKE_BUILDAH_SCENARIO", scenario_file().string());
    }

    const std::filesystem::path& home() const { return dir_.path(); }
    std::filesystem::path program() const { return home() / ".kelvo/bin/buildah"; }
    std::filesystem::path log_file() const { return home() / "calls.log"; }
    std::filesystem::path scenario_file() const { return home() / "scenario.tsv"; }

    // Calls matching the glob `pattern` (the sub-command and its arguments joined by spaces)
    // print `out` and `err` and exit with `exit_code`. Earlier rules win.
    void answer(std::string_view pattern, int exit_code, std::string_view out = "",
                std::string_view err = "") const {
        std::ofstream(scenario_file(), std::ios::app)
            << pattern << '\t' << exit_code << '\t' << escaped(out) << '\t' << escaped(err) << '\n';
    }

    // Every call so far, oldest first, each as its argument vector (without the program).
    std::vector<Argv> calls() const {
        std::vector<Argv> result;
        std::istringstream lines(read_text(log_file()));
        for (std::string line; std::getline(lines, line);) {
            result.push_back(nlohmann::json::parse(line).get<Argv>());
        }
        return result;
    }

  private:
    // The script prints answers with printf %b.
    static std::string escaped(std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (c == '\\') {
                out += "\\\\";
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else {
                out += c;
            }
        }
        return out;
    }

    TempDir dir_;
    ScopedEnv env_;
};

}  // namespace kelvo::builder::test_support
