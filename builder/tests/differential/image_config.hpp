#pragma once
// The parts of an image's configuration two builds of one Dockerfile must agree on, taken
// from `buildah inspect --type image`.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::builder::differential_test {

// Field name ("Env", "Docker.Healthcheck", ...) to value, every field present. A field that
// is absent, null or empty is null: runtimes read all of these the same way. The
// Docker-only fields are taken with `docker_format` only, as the OCI format has no place
// for them.
nlohmann::json compared_config(const nlohmann::json& inspected, bool docker_format);

// "Cmd: bud [\"a\"], kelvo null" for every field of `reference` whose value differs in
// `kelvo` (a `compared_config`); `reference` may name only some fields.
std::vector<std::string> config_differences(const nlohmann::json& reference,
                                            std::string_view reference_name,
                                            const nlohmann::json& kelvo);

}  // namespace kelvo::builder::differential_test
