/*
 * Tests registry_host, which picks the registry that a credential belongs to out of an image
 * reference, and AuthFile, which writes a JSON credentials file for buildah's --authfile option
 * and removes it when its last owner is destroyed. AuthFile places the file under TMPDIR, so each
 * test points TMPDIR at a fresh TempDir, and ScopedEnv restores the variable afterwards. The push
 * check also confirms that the command line built from the file names the file but never carries
 * the password.
 */
#include "kelvo/builder/buildah/auth_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "../support/scoped_env.hpp"
#include "../support/temp_dir.hpp"
#include "kelvo/builder/buildah/command.hpp"

namespace kelvo::builder::buildah {
namespace {

using test_support::read_text;

// The cases show the rule: the first component is taken as the host only when it contains a dot or
// a port, or is localhost. Otherwise, as with "org/app", the host is docker.io, and any port stays
// part of the host.
TEST(RegistryHost, IsTheFirstComponentWhenItNamesAHost) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"app:1", "docker.io"},
        {"org/app", "docker.io"},
        {"docker.io/org/app:1", "docker.io"},
        {"registry.example.com/team/app:2", "registry.example.com"},
        {"registry.example.com:5000/app", "registry.example.com:5000"},
        {"localhost/app@sha256:00", "localhost"},
        {"localhost:5000/app:1", "localhost:5000"},
    };
    for (const auto& [image, host] : cases) {
        // Streaming the image into the failure message names the case that failed.
        EXPECT_EQ(registry_host(image), host) << image;
    }
}

TEST(AuthFile, HoldsTheCredentialsPrivatelyUntilDropped) {
    test_support::TempDir tmp;
    test_support::ScopedEnv env;
    env.set("TMPDIR", tmp.path().string());

    std::filesystem::path written;
    {
        // create takes the whole image reference, not a host, and derives the key inside the file
        // through registry_host, so the key keeps the ":5000" port.
        auto file = AuthFile::create("registry.example.com:5000/app:1", {"bob", "hunter2"});
        ASSERT_TRUE(file) << file.error().message();
        written = file->path();
        EXPECT_EQ(written.parent_path(), tmp.path());

        struct stat info {};
        ASSERT_EQ(::stat(written.c_str(), &info), 0);
        // Masking with 07777 keeps only the permission and special bits and drops the file-type
        // bits, so this demands exactly owner read and write with nothing else set.
        EXPECT_EQ(info.st_mode & 07777, 0600U);
        // Comparing parsed JSON rather than raw text makes the check ignore key order and
        // whitespace. The auth value is the base64 form of user and password joined by a colon.
        EXPECT_EQ(nlohmann::json::parse(read_text(written)),
                  nlohmann::json::parse(
                      R"({"auths":{"registry.example.com:5000":{"auth":"Ym9iOmh1bnRlcjI="}}})"));

        const BuildahCommand push = BuildahCommand::push("registry.example.com:5000/app:1", *file);
        EXPECT_EQ(push.args, (std::vector<std::string>{"push", "--authfile", written.string(),
                                                       "registry.example.com:5000/app:1"}));
        // The password reaches buildah only through the file, so the loggable command string
        // cannot leak it.
        EXPECT_EQ(push.to_command_string().find("hunter2"), std::string::npos);

        // Moving hands the file over; only the last owner removes it.
        AuthFile moved = std::move(*file);
        // The moved-from object still exists at this point, yet the file stays, so it does not
        // delete what it no longer owns.
        EXPECT_TRUE(std::filesystem::exists(written));
    }
    // Both objects are destroyed at the closing brace. An empty directory afterwards shows that
    // create left no other file behind.
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// The three inputs are two, three and four bytes long, so their encodings end in one, zero and two
// padding characters. The 0xff byte must be encoded as an unsigned byte.
TEST(AuthFile, Base64CoversEveryPaddingLength) {
    test_support::TempDir tmp;
    test_support::ScopedEnv env;
    env.set("TMPDIR", tmp.path().string());
    const std::vector<std::pair<RegistryAuth, std::string>> cases = {
        {{"a", ""}, "YTo="},           // "a:"
        {{"ab", ""}, "YWI6"},          // "ab:"
        {{"u", "p\xff"}, "dTpw/w=="},  // bytes beyond ASCII
    };
    for (const auto& [auth, encoded] : cases) {
        // "app" names no registry, so each credential is keyed under docker.io.
        auto file = AuthFile::create("app", auth);
        ASSERT_TRUE(file);
        EXPECT_EQ(nlohmann::json::parse(read_text(file->path()))["auths"]["docker.io"]["auth"],
                  encoded);
    }
}

TEST(AuthFile, RefusesWhatCannotBeWrittenSafely) {
    // In user:password the first colon ends the user name, so a user name with a colon could not
    // be read back. create rejects it with a Registry error, and this check runs before TMPDIR is
    // redirected.
    const auto colon = AuthFile::create("app", {"bo:b", "pw"});
    ASSERT_FALSE(colon);
    EXPECT_EQ(colon.error().message(), "Registry error: registry user name must not contain ':'");

    test_support::ScopedEnv env;
    // A TMPDIR that does not exist makes the write fail. The failure comes back as an IO error
    // value, and only its prefix is checked because the rest is the system's text.
    env.set("TMPDIR", "/nonexistent/kelvo-tmp");
    const auto missing = AuthFile::create("app", {"bob", "pw"});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message().starts_with("IO error: ")) << missing.error().message();
}

}  // namespace
}  // namespace kelvo::builder::buildah
