/*
 * Checks RunMount::mount_spec, the comma-joined option string of one RUN mount. Each spec starts
 * with type= and then lists the set options of that kind in a fixed order. Options left unset are
 * omitted, and flags such as ro or required appear as bare words. Values are written as given,
 * with no quoting.
 */
#include "kelvo/builder/dockerfile/run_mount.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::builder {
namespace {

TEST(RunMountTest, MountSpecPerKind) {
    // Order differs by kind: Bind and Cache give the target first, while Secret and Ssh give id
    // before target. A default Cache prints no sharing, but Private and Shared are printed. The
    // ownership fields come last: mode is octal with a leading zero (0700 gives mode=0700, 0 gives
    // mode=0), then uid and gid. A set value of 0 is still printed.
    const std::vector<std::pair<RunMount, std::string>> cases = {
        {RunMount::Bind{.target = "/src"}, "type=bind,target=/src"},
        {RunMount::Bind{.target = "/src", .source = "app", .from = "builder", .readonly = true},
         "type=bind,target=/src,source=app,from=builder,ro"},
        {RunMount::Cache{.target = "/root/.npm"}, "type=cache,target=/root/.npm"},
        {RunMount::Cache{
             .target = "/c", .id = "gb", .sharing = CacheSharing::Shared, .readonly = true},
         "type=cache,target=/c,id=gb,sharing=shared,ro"},
        {RunMount::Cache{.target = "/c", .sharing = CacheSharing::Private},
         "type=cache,target=/c,sharing=private"},
        {RunMount::Tmpfs{.target = "/tmp"}, "type=tmpfs,target=/tmp"},
        {RunMount::Tmpfs{.target = "/tmp", .size = 1024}, "type=tmpfs,target=/tmp,tmpfs-size=1024"},
        {RunMount::Secret{.id = "tok"}, "type=secret,id=tok"},
        {RunMount::Secret{.target = "/run/tok", .id = "tok", .required = true},
         "type=secret,id=tok,target=/run/tok,required"},
        {RunMount::Ssh{}, "type=ssh"},
        {RunMount::Ssh{.target = "/s", .id = "default", .required = true},
         "type=ssh,id=default,target=/s,required"},
        {RunMount::Cache{.target = "/c",
                         .from = "build",
                         .source = "out",
                         .ownership = {.mode = 0700, .uid = 1000, .gid = 0}},
         "type=cache,target=/c,from=build,source=out,mode=0700,uid=1000,gid=0"},
        {RunMount::Secret{.id = "k", .env = "KEY", .ownership = {.mode = 0, .uid = 5}},
         "type=secret,id=k,env=KEY,mode=0,uid=5"},
        {RunMount::Ssh{.ownership = {.gid = 9}}, "type=ssh,gid=9"},
        // Values go in verbatim, commas included.
        {RunMount::Bind{.target = "/a,b", .source = "x=y"}, "type=bind,target=/a,b,source=x=y"},
    };
    for (const auto& [mount, expected] : cases) {
        EXPECT_EQ(mount.mount_spec(), expected);
    }
}

}  // namespace
}  // namespace kelvo::builder
