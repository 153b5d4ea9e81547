#pragma once
// How to install buildah on this Linux distribution, told by its release files.

#include <filesystem>
#include <string>

namespace kelvo::builder::buildah {

struct ReleaseFiles {
    std::filesystem::path os_release = "/etc/os-release";    // ID=…
    std::filesystem::path lsb_release = "/etc/lsb-release";  // DISTRIB_ID=…, when ID= is missing
};

// The package manager's install command for a known distribution family ("Install with: sudo
// apt install buildah"), else a general text listing the common ones. Unreadable or missing
// files give the general text.
std::string install_instructions(const ReleaseFiles& files = {});

}  // namespace kelvo::builder::buildah
