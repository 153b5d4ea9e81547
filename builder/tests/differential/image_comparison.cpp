/*
 * Compares kelvo's image with bud's image, or with a case's expectations, and produces report
 * lines prefixed "config" or "file". image_differences inspects both images, puts each
 * configuration through compared_config, and diffs them with bud's configuration as the reference.
 * It then pushes each image to an OCI copy without triggers, mounts it, lists its files and merges
 * the two listings. unmet_expectations inspects or mounts kelvo's image only for the kinds of
 * expectation the case actually sets.
 */
#include "image_comparison.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "../real/real_buildah.hpp"
#include "image_config.hpp"
#include "image_files.hpp"

namespace kelvo::builder::differential_test {
namespace {

namespace fs = std::filesystem;

// A cap on the file lines: with 45 differing paths, 30 are kept and "... and 15 more paths" is
// added, making 31 lines.
constexpr std::size_t kMaxPathsShown = 30;

// An image's files on the host. `buildah from` runs the image's ONBUILD triggers, which would
// change them; an OCI copy of the image holds the same layers and no triggers.
class TriggerFreeMount {
  public:
    explicit TriggerFreeMount(const std::string& image) : mounted_(trigger_free_copy(image)) {}

    const fs::path& root() const { return mounted_.root(); }
    std::string read(const fs::path& inside) const { return mounted_.read(inside); }

  private:
    // Named after `image`, so that it goes with it.
    static std::string trigger_free_copy(const std::string& image) {
        const std::string copy = image + "-files";
        const real_test::Ran pushed = real_test::buildah(
            {"push", "--quiet", "--format", "oci", image, "containers-storage:" + copy});
        // EXPECT rather than ASSERT, because ASSERT_* only works in functions returning void. The
        // copy's name is returned even when the push failed.
        EXPECT_EQ(pushed.exit_code, 0) << pushed.err;
        return copy;
    }

    real_test::MountedImage mounted_;
};

void add_section(std::vector<std::string>& report, std::string_view heading,
                 const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // One section line looks like "config Cmd: bud [\"a\"], kelvo null".
        report.push_back(fmt::format("{} {}", heading, line));
    }
}

std::vector<std::string> file_differences(const std::string& bud_image,
                                          const std::string& kelvo_image) {
    const TriggerFreeMount bud(bud_image);
    const TriggerFreeMount kelvo(kelvo_image);
    const auto bud_files = list_files(bud.root());
    const auto kelvo_files = list_files(kelvo.root());
    // When both listings fail, only bud's error is shown.
    if (!bud_files || !kelvo_files) {
        return {
            fmt::format("cannot list: {}", bud_files ? kelvo_files.error() : bud_files.error())};
    }
    std::vector<std::string> lines = listing_differences(*bud_files, *kelvo_files);
    if (lines.size() > kMaxPathsShown) {
        const std::size_t hidden = lines.size() - kMaxPathsShown;
        lines.resize(kMaxPathsShown);
        lines.push_back(fmt::format("... and {} more paths", hidden));
    }
    return lines;
}

}  // namespace

std::vector<std::string> image_differences(const std::string& bud_image,
                                           const std::string& kelvo_image, bool docker_format) {
    // Both configurations are normalised the same way. Because bud's side is the reference, every
    // compared field is walked.
    const nlohmann::json bud = real_test::inspect_image(bud_image);
    const nlohmann::json kelvo = real_test::inspect_image(kelvo_image);
    std::vector<std::string> report;
    add_section(report, "config",
                config_differences(compared_config(bud, docker_format), "bud",
                                   compared_config(kelvo, docker_format)));
    add_section(report, "file", file_differences(bud_image, kelvo_image));
    return report;
}

std::vector<std::string> unmet_expectations(const CaseSetup& setup,
                                            const std::string& kelvo_image) {
    std::vector<std::string> report;
    // An empty object means the case expects no configuration, so the image is not inspected.
    if (!setup.expect_config.empty()) {
        const nlohmann::json config =
            compared_config(real_test::inspect_image(kelvo_image), setup.format == "docker");
        add_section(report, "config", config_differences(setup.expect_config, "expected", config));
    }
    // Mounting costs a push and a mount, so it is done only when files are expected.
    if (setup.expect_files.empty()) {
        return report;
    }
    const TriggerFreeMount files(kelvo_image);
    for (const auto& [path, content] : setup.expect_files) {
        // relative_path drops the leading "/". Joining an absolute path with operator/ would
        // replace the mount root instead of going under it.
        const fs::path on_host = files.root() / fs::path(path).relative_path();
        std::error_code error;
        // symlink_status keeps a link from being followed, so a link to a regular file is still
        // reported. On error the status is "not found", which is reported the same way.
        if (!fs::is_regular_file(fs::symlink_status(on_host, error))) {
            report.push_back(fmt::format("file {}: not a regular file in kelvo's image", path));
        } else if (const std::string found = files.read(path); found != content) {
            // Both contents are dumped as JSON strings, so line breaks and control characters show
            // up escaped.
            report.push_back(fmt::format("file {}: expected {}, kelvo {}", path,
                                         nlohmann::json(content).dump(),
                                         nlohmann::json(found).dump()));
        }
    }
    return report;
}

}  // namespace kelvo::builder::differential_test
