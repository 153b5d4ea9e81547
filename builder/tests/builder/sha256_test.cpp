/*
 * Checks the streaming SHA-256 helper, both as a hash of raw bytes and as a hash of a sequence of
 * separate fields.
 */
#include "sha256.hpp"

#include <gtest/gtest.h>

namespace kelvo::builder {
namespace {

// One-shot sha256_hex and piecewise update calls must agree, so splitting "abc" as "a" then "bc"
// gives the same 64-digit hex.
TEST(Sha256, GivesTheStandardDigestInPieces) {
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256().update("a").update("bc").hex(), sha256_hex("abc"));
}

// Unlike update, field keeps where each piece ends, so "ab"+"c" and "a"+"bc" must hash differently
// even though their bytes join to the same string.
TEST(Sha256, FieldsKeepTheirBoundaries) {
    EXPECT_NE(Sha256().field("ab").field("c").hex(), Sha256().field("a").field("bc").hex());
}

}  // namespace
}  // namespace kelvo::builder
