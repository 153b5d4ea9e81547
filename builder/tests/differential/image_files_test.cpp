// The file-system comparison on two plain directories: every field it keeps must make a
// difference show, or the differential cases would pass on images that differ.

#include "image_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_dir.hpp"

namespace kelvo::builder::differential_test {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Each kind of difference is set up on its own path, so the expected list has one line per path in
// path order. The paths made alike (the root, same/, same/deep.txt, and owned.txt apart from its
// owner) must yield nothing.
TEST(ImageFiles, EveryDifferingFieldIsNamedAndNothingElse) {
    const TempDir bud;
    const TempDir kelvo;
    // Explicit permissions give the 0600 shown in the expected lines; mode.txt adds group read on
    // one side to get 0640.
    constexpr auto rw = fs::perms::owner_read | fs::perms::owner_write;
    for (const TempDir* side : {&bud, &kelvo}) {
        side->write("same/deep.txt", "x", rw);
        side->write("owned.txt", "x", rw);
    }
    bud.write("content.txt", "one\n", rw);
    kelvo.write("content.txt", "two\n", rw);
    bud.write("mode.txt", "x", rw);
    kelvo.write("mode.txt", "x", rw | fs::perms::group_read);
    // Changing ownership needs privilege. The expected "0:0" owners elsewhere also assume the
    // files are created as uid and gid 0.
    ASSERT_EQ(::lchown((kelvo.path() / "owned.txt").c_str(), 1000, 1001), 0);
    fs::create_symlink("a", bud.path() / "link");
    fs::create_symlink("b", kelvo.path() / "link");
    bud.write("kind", "x", rw);
    // A file on one side and a directory on the other is a type mismatch, so both descriptions are
    // printed in full.
    fs::create_directory(kelvo.path() / "kind");
    fs::permissions(kelvo.path() / "kind", fs::perms::owner_all);
    bud.write("gone.txt", "x", rw);
    // The link target need not exist, because listing reads it without following it.
    fs::create_symlink("/bin/busybox", kelvo.path() / "extra");

    const auto bud_files = list_files(bud.path());
    const auto kelvo_files = list_files(kelvo.path());
    ASSERT_TRUE(bud_files) << bud_files.error();
    ASSERT_TRUE(kelvo_files) << kelvo_files.error();
    EXPECT_EQ(listing_differences(*bud_files, *kelvo_files),
              (std::vector<std::string>{
                  "/content.txt: sha256 bud 2c8b08da5ce6, kelvo 27dd8ed44a83",
                  "/extra: only in kelvo's image (symlink 0777 0:0 -> /bin/busybox)",
                  "/gone.txt: only in bud's image (file 0600 0:0 1 bytes sha256 2d711642b726)",
                  "/kind: bud file 0600 0:0 1 bytes sha256 2d711642b726, kelvo dir 0700 0:0",
                  "/link: target bud a, kelvo b",
                  "/mode.txt: mode bud 0600, kelvo 0640",
                  "/owned.txt: uid bud 0, kelvo 1000; gid bud 0, kelvo 1001",
              }));
}

}  // namespace
}  // namespace kelvo::builder::differential_test
