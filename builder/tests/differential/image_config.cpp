/*
 * Reduces `buildah inspect` output to a flat JSON object of the configuration fields a runtime
 * acts on, and diffs two such objects. compared_config always sets every listed OCI field, and in
 * Docker format also the "Docker."-prefixed ones. It reads through member, which yields null for
 * any missing level, so a partial inspect result never throws. Sorting Env and turning empty
 * values into null let equivalent configurations compare equal.
 */
#include "image_config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kelvo::builder::differential_test {
namespace {

using nlohmann::json;

// Each name becomes a key of compared_config's result. These and the Docker ones are therefore the
// only names expect_config may use.
constexpr std::array kOciFields{"Env",    "Cmd",          "Entrypoint", "WorkingDir", "User",
                                "Labels", "ExposedPorts", "Volumes",    "StopSignal"};
constexpr std::array kDockerFields{"Healthcheck", "Shell", "OnBuild"};

json unset_when_empty(const json& value) {
    // Null, an empty array or object, and "" all become null. For example, Cmd [] and a missing
    // Cmd compare equal.
    return value.empty() || value == "" ? json() : value;
}

// `object[name]`, or null when `object` is not an object or lacks it.
const json& member(const json& object, const char* name) {
    // Static, so the returned reference stays valid after the function returns.
    static const json absent;
    if (!object.is_object()) {
        return absent;
    }
    const auto found = object.find(name);
    return found == object.end() ? absent : *found;
}

json field(const json& object, const char* name) {
    return unset_when_empty(member(object, name));
}

}  // namespace

json compared_config(const json& inspected, bool docker_format) {
    json compared = json::object();
    const json& oci = member(member(inspected, "OCIv1"), "config");
    for (const char* name : kOciFields) {
        compared[name] = field(oci, name);
    }
    // The environment is a set: where buildah puts a variable that is set again (in place or
    // last) changes nothing for the program, and differs between buildah's commands.
    if (compared["Env"].is_array()) {
        // For example, ["B=1","A=2"] becomes ["A=2","B=1"].
        std::vector<std::string> env = compared["Env"].get<std::vector<std::string>>();
        std::ranges::sort(env);
        compared["Env"] = env;
    }
    if (docker_format) {
        const json& docker = member(inspected, "Docker");
        for (const char* name : kDockerFields) {
            compared[fmt::format("Docker.{}", name)] = field(member(docker, "config"), name);
        }
        // author sits at the top level of the Docker object, not under its config.
        compared["Docker.author"] = field(docker, "author");
    }
    return compared;
}

std::vector<std::string> config_differences(const json& reference, std::string_view reference_name,
                                            const json& kelvo) {
    std::vector<std::string> differences;
    for (const auto& [name, value] : reference.items()) {
        // A reference key that kelvo's side lacks, such as a misspelt expect_config key, is
        // reported here; kelvo.at would otherwise throw.
        if (!kelvo.contains(name)) {
            differences.push_back(fmt::format("{}: not a compared field", name));
            continue;
        }
        // The reference is normalised too, so an expected [] or "" means unset, as it does on
        // kelvo's side.
        const json wanted = unset_when_empty(value);
        if (wanted != kelvo.at(name)) {
            differences.push_back(fmt::format("{}: {} {}, kelvo {}", name, reference_name,
                                              wanted.dump(), kelvo.at(name).dump()));
        }
    }
    return differences;
}

}  // namespace kelvo::builder::differential_test
