#include "image_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kelvo::builder {
namespace {

TEST(ImageNamePart, KeepsValidNamesAndMendsTheRest) {
    const std::pair<std::string_view, std::string_view> kept[] = {
        {"builder", "builder"}, {"0", "0"},       {"build-2", "build-2"},
        {"a.b", "a.b"},         {"a__b", "a__b"}, {"a---b", "a---b"},
    };
    for (const auto& [name, part] : kept) {
        EXPECT_EQ(image_name_part(name), part) << name;
    }
    // Upper case, blanks, separators at the ends or doubled: refused by buildah as written.
    const std::pair<std::string_view, std::string_view> mended[] = {
        {"Builder", "builder-"}, {"web app", "web-app-"}, {"-x", "-x-"},
        {"a..b", "a--b-"},       {"deps.", "deps-"},      {"\xc3\xa9t\xc3\xa9", "--t-"},
    };
    for (const auto& [name, prefix] : mended) {
        const std::string part = image_name_part(name);
        EXPECT_TRUE(part.starts_with(prefix)) << name << " -> " << part;
        EXPECT_EQ(part.size(), prefix.size() + 8) << name << " -> " << part;
    }
    EXPECT_NE(image_name_part("Builder"), image_name_part("BUILDER"));
    EXPECT_EQ(image_name_part("Builder"), image_name_part("Builder"));
    EXPECT_EQ(image_name_part("").size(), 8u);
}

TEST(ImageNames, StageAndNestedNamesUseTheMendedPart) {
    EXPECT_EQ(intermediate_image_name("app"), "kelvo-build-stage-app");
    EXPECT_EQ(intermediate_image_name("App"), "kelvo-build-stage-" + image_name_part("App"));
    EXPECT_TRUE(nested_image_name("My Deps").starts_with("kelvo-build-dep-my-deps-"));
}

}  // namespace
}  // namespace kelvo::builder
