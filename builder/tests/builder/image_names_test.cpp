/*
 * Checks how names become parts of image names. A valid lowercase name is kept as written. Any
 * other name gets a mended prefix followed by exactly eight characters that depend on the name as
 * written. The stage and nested image names are built from that part, and each build id is eight
 * lowercase hex digits that differ from call to call.
 */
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
    // Each mended part begins with the listed prefix. For example, "web app" becomes "web-app-",
    // and the eight-character tail follows it.
    for (const auto& [name, prefix] : mended) {
        const std::string part = image_name_part(name);
        EXPECT_TRUE(part.starts_with(prefix)) << name << " -> " << part;
        EXPECT_EQ(part.size(), prefix.size() + 8) << name << " -> " << part;
    }
    // "Builder" and "BUILDER" share the prefix "builder-", so the tail is what keeps them apart.
    // The next line shows that the same input always gives the same tail.
    EXPECT_NE(image_name_part("Builder"), image_name_part("BUILDER"));
    EXPECT_EQ(image_name_part("Builder"), image_name_part("Builder"));
    // An empty name yields only the eight-character tail.
    EXPECT_EQ(image_name_part("").size(), 8u);
}

TEST(ImageNames, StageAndNestedNamesUseTheMendedPart) {
    EXPECT_EQ(intermediate_image_name("app", "0badcafe"), "kelvo-build-stage-app:0badcafe");
    EXPECT_EQ(intermediate_image_name("App", "0badcafe"),
              "kelvo-build-stage-" + image_name_part("App") + ":0badcafe");
    // A nested name is the mended part plus "-" and the given value. A blank becomes '-', so "My
    // Deps" begins "my-deps-".
    const std::string nested = nested_image_name("My Deps", "0badcafe");
    EXPECT_TRUE(nested.starts_with("kelvo-build-dep-my-deps-")) << nested;
    EXPECT_TRUE(nested.ends_with("-0badcafe")) << nested;
}

TEST(ImageNames, EveryBuildHasItsOwnId) {
    const std::string id = new_build_id();
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_NE(new_build_id(), new_build_id());
}

}  // namespace
}  // namespace kelvo::builder
