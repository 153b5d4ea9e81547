// KImagefiles the reader or the rules refuse: each folder under golden/ holds a KImagefile and
// `error`, the whole message the build would show.

#include <gtest/gtest.h>

#include <string>

#include "../golden_files.hpp"
#include "kelvo/builder/kimage/parse.hpp"

namespace kelvo::builder::kimage {
namespace {

TEST(KImagefileGolden, EveryCaseGivesItsError) {
    const auto folders = golden::cases("kimage/golden");
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        const auto parsed = parse_kimagefile(golden::read_file(folder / "KImagefile"));
        ASSERT_FALSE(parsed.has_value());
        golden::expect_file(folder / "error", parsed.error().message() + "\n");
    }
    EXPECT_FALSE(folders.empty());
}

}  // namespace
}  // namespace kelvo::builder::kimage
