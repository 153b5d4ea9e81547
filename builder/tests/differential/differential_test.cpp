// kelvo's image against the one `buildah bud --layers=false` makes from the same case folder:
// the same configuration and the same files. Each folder under cases/ is a test of its own;
// see case_setup.hpp for what a folder holds.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "../real/real_buildah.hpp"
#include "case_build.hpp"
#include "case_setup.hpp"
#include "image_comparison.hpp"

namespace kelvo::builder::differential_test {
namespace {

using real_test::Ran;

// One base image for the whole run, shared by every case, and chroot isolation for every
// build, so that no OCI runtime and no registry are needed.
class OfflineBase : public testing::Environment {
  public:
    void SetUp() override {
        env_.set("BUILDAH_ISOLATION", "chroot");
        const Ran made = real_test::run(
            std::string(KELVO_SOURCE_DIR) + "/tests/support/make-base-image", {name_});
        ASSERT_EQ(made.exit_code, 0) << "cannot make the base image: " << made.err;
    }
    void TearDown() override { real_test::buildah({"rmi", "--force", name_}); }

    const std::string& name() const { return name_; }

  private:
    std::string name_ = "kelvo-diff-base-" + real_test::unique_id();
    test_support::ScopedEnv env_;
};

const OfflineBase& offline_base =
    *static_cast<OfflineBase*>(testing::AddGlobalTestEnvironment(new OfflineBase));

// Removes, however the case ends, the images carrying its id and the containers left on the
// base; a build that fails may leave either.
class CaseLeftovers {
  public:
    explicit CaseLeftovers(std::string id) : id_(std::move(id)) {}
    CaseLeftovers(const CaseLeftovers&) = delete;
    CaseLeftovers& operator=(const CaseLeftovers&) = delete;
    ~CaseLeftovers() {
        for (const std::string& container : real_test::containers_named_with(id_)) {
            real_test::buildah({"rm", container});
        }
        for (const std::string& container : real_test::containers_named_with(offline_base.name())) {
            real_test::buildah({"rm", container});
        }
        for (const std::string& image : real_test::images_named_with(id_)) {
            real_test::buildah({"rmi", "--force", image});
        }
    }

  private:
    std::string id_;
};

// The end of what a failing build printed, where its reason is.
std::string last_lines(const std::string& text, std::size_t count) {
    std::size_t start = text.size();
    for (std::size_t line = 0; line <= count && start > 0; ++line) {
        start = text.rfind('\n', start - 1);
        if (start == std::string::npos) {
            return text;
        }
    }
    return text.substr(start + 1);
}

std::string report(std::string_view heading, const std::vector<std::string>& lines) {
    return fmt::format("{}:\n  {}", heading, fmt::join(lines, "\n  "));
}

class SameImageAsBud : public testing::TestWithParam<std::string> {};

TEST_P(SameImageAsBud, Build) {
    const auto setup = read_case(cases_dir() / GetParam());
    ASSERT_TRUE(setup) << setup.error();
    const std::string id = real_test::unique_id();
    const std::string bud_image = fmt::format("localhost/kelvo-diff-{}:bud", id);
    const std::string kelvo_image = fmt::format("localhost/kelvo-diff-{}:kelvo", id);
    const CaseLeftovers leftovers(fmt::format("kelvo-diff-{}", id));
    const test_support::TempDir context;
    const auto prepared =
        prepare_context(*setup, context.path(), "localhost/" + offline_base.name());
    ASSERT_TRUE(prepared) << prepared.error();

    const auto kelvo = build_with_kelvo(*setup, context.path(), kelvo_image);
    if (setup->only_kelvo) {
        if (!kelvo) {
            FAIL() << "kelvo failed:\n" << kelvo.error().message();
        }
    } else {
        const Ran bud = build_with_bud(*setup, context.path(), bud_image);
        if (bud.exit_code != 0 && !kelvo) {
            // They agree; shown all the same, as a broken machine fails both alike.
            std::cout << "both builds failed; bud said:\n"
                      << last_lines(bud.err, 3) << "kelvo said:\n"
                      << kelvo.error().message() << '\n';
            return;
        }
        if (bud.exit_code != 0) {
            FAIL() << "bud failed, kelvo did not; bud said:\n" << last_lines(bud.err, 10);
        }
        if (!kelvo) {
            FAIL() << "kelvo failed, bud did not; kelvo said:\n" << kelvo.error().message();
        }
        const auto differences =
            image_differences(bud_image, kelvo_image, setup->format == "docker");
        if (!differences.empty()) {
            ADD_FAILURE() << report("kelvo's image differs from bud's", differences);
        }
    }
    const auto unmet = unmet_expectations(*setup, kelvo_image);
    if (!unmet.empty()) {
        ADD_FAILURE() << report("kelvo's image misses what the case expects", unmet);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SameImageAsBud, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::ranges::replace_if(
                                 name, [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
                             return name;
                         });

}  // namespace
}  // namespace kelvo::builder::differential_test
