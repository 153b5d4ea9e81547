/*
 * Tests install_instructions, which reads a distribution id from os-release, or from lsb-release
 * when os-release has no ID line or is missing, and returns the install command for that family or
 * a general text. ReleaseFiles lets each test point both paths into a temporary directory. The
 * InstallError checks pin each variant's message; NotFound embeds the default
 * install_instructions() text.
 */
#include "kelvo/builder/buildah/install_guidance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/temp_dir.hpp"
#include "kelvo/builder/buildah/install_error.hpp"

namespace kelvo::builder::buildah {
namespace {

// The fallback for any id outside the known families and for hosts with neither file.
constexpr std::string_view kGeneral =
    "Install buildah using your distribution's package manager.\n"
    "Common commands:\n"
    "- Debian/Ubuntu: sudo apt install buildah\n"
    "- Fedora/RHEL: sudo dnf install buildah\n"
    "- Arch: sudo pacman -S buildah\n"
    "- openSUSE: sudo zypper install buildah";

struct GuidanceCase {
    std::string name;
    // An absent lsb_release likewise means no file is written.
    std::optional<std::string> os_release;  // absent: no such file
    std::optional<std::string> lsb_release;
    std::string text;
};

class Guidance : public testing::TestWithParam<GuidanceCase> {};

// Only the files a case supplies are written, so the others stay missing.
TEST_P(Guidance, FollowsTheDistributionId) {
    test_support::TempDir dir;
    ReleaseFiles files{.os_release = dir.path() / "os-release",
                       .lsb_release = dir.path() / "lsb-release"};
    if (GetParam().os_release) {
        dir.write("os-release", *GetParam().os_release);
    }
    if (GetParam().lsb_release) {
        dir.write("lsb-release", *GetParam().lsb_release);
    }
    EXPECT_EQ(install_instructions(files), GetParam().text);
}

// One case per id, each with a NAME line ahead of ID, so the reader must skip other keys.
std::vector<GuidanceCase> family_cases() {
    const std::vector<std::pair<std::vector<std::string>, std::string>> families = {
        {{"ubuntu", "debian", "pop", "mint", "elementary"},
         "Install with: sudo apt install buildah"},
        {{"fedora", "centos", "rhel", "rocky", "alma"}, "Install with: sudo dnf install buildah"},
        {{"arch", "manjaro", "endeavouros"}, "Install with: sudo pacman -S buildah"},
        {{"opensuse", "suse"}, "Install with: sudo zypper install buildah"},
        {{"alpine"}, "Install with: sudo apk add buildah"},
        {{"void"}, "Install with: sudo xbps-install buildah"},
        {{"gentoo"}, "Install with: sudo emerge app-containers/buildah"},
    };
    std::vector<GuidanceCase> cases;
    for (const auto& [ids, text] : families) {
        for (const std::string& id : ids) {
            cases.push_back({"Id_" + id, "NAME=x\nID=" + id + "\n", std::nullopt, text});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, Guidance, testing::ValuesIn(family_cases()),
                         [](const auto& info) { return info.param.name; });

// Quotes, a trailing \r and letter case are stripped from the id. ID_LIKE is ignored, and the
// first ID line wins. Ids match whole, so "opensuse-tumbleweed" is unknown. An empty ID still
// counts as found and does not fall back to lsb-release. DISTRIB_ID may be quoted and lack a final
// newline. An indented line is not an ID line.
INSTANTIATE_TEST_SUITE_P(
    Reading, Guidance,
    testing::Values(GuidanceCase{"QuotedAndUpperCase", "ID=\"Ubuntu\"\r\nID_LIKE=debian\r\n",
                                 std::nullopt, "Install with: sudo apt install buildah"},
                    GuidanceCase{"FirstIdLineWins", "ID_LIKE=\"rhel fedora\"\nID=arch\nID=debian\n",
                                 std::nullopt, "Install with: sudo pacman -S buildah"},
                    GuidanceCase{"UnknownFamilyMember", "ID=\"opensuse-tumbleweed\"\n",
                                 std::nullopt, std::string(kGeneral)},
                    GuidanceCase{"EmptyIdDoesNotFallBack", "ID=\n", "DISTRIB_ID=Ubuntu\n",
                                 std::string(kGeneral)},
                    GuidanceCase{"LsbWhenOsReleaseHasNoId", "NAME=Something\n",
                                 "DISTRIB_ID=Gentoo\n",
                                 "Install with: sudo emerge app-containers/buildah"},
                    GuidanceCase{"LsbWhenOsReleaseIsMissing", std::nullopt, "DISTRIB_ID=\"Alpine\"",
                                 "Install with: sudo apk add buildah"},
                    GuidanceCase{"IndentedIdIsNotAnIdLine", "  ID=debian\n", std::nullopt,
                                 std::string(kGeneral)},
                    GuidanceCase{"NoFiles", std::nullopt, std::nullopt, std::string(kGeneral)}),
    [](const auto& info) { return info.param.name; });

// The general text is six lines joined by five newlines with none at the end, 228 characters.
// Paths that do not exist give exactly that text.
TEST(Guidance, GeneralTextIsSixLinesOf228Characters) {
    EXPECT_EQ(kGeneral.size(), 228U);
    EXPECT_EQ(
        install_instructions({.os_release = "/nonexistent/os", .lsb_release = "/nonexistent/lsb"}),
        kGeneral);
}

// The NotFound message is checked against the no-argument install_instructions(), computed the
// same way in the test, so it holds whatever the host's release files say. Io carries an IoError
// built from errno and shows the system text with the error number.
TEST(InstallError, Messages) {
    EXPECT_EQ(InstallError(InstallError::NotFound{}).message(),
              "Buildah not found. " + install_instructions());
    EXPECT_EQ(InstallError(InstallError::VersionTooOld{"1.9", "1.28.0"}).message(),
              "Buildah version 1.9 is below minimum required version 1.28.0");
    EXPECT_EQ(InstallError(InstallError::UnsupportedPlatform{"freebsd", "riscv64"}).message(),
              "Unsupported platform: freebsd/riscv64");
    EXPECT_EQ(InstallError(InstallError::DownloadFailed{"timeout"}).message(),
              "Download failed: timeout");
    EXPECT_EQ(InstallError(InstallError::Io{IoError::from_errno(ENOENT)}).message(),
              "IO error: No such file or directory (os error 2)");
    EXPECT_EQ(InstallError(InstallError::VersionParse{"Could not parse version from: x"}).message(),
              "Failed to parse buildah version output: Could not parse version from: x");
    EXPECT_EQ(
        InstallError(InstallError::ExecutionFailed{"buildah --version failed: oops"}).message(),
        "Failed to execute buildah: buildah --version failed: oops");
}

}  // namespace
}  // namespace kelvo::builder::buildah
