#pragma once
// The mount points a RUN's --mount options leave in the container: buildah creates a missing
// target to mount on and keeps it afterwards, while in the image described by the file it
// never existed.

#include <filesystem>
#include <string>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder {

class CreatedMountPoints {
  public:
    // Notes, in the container's root file system `rootfs` (mounted on the host), which
    // targets of `run`'s mounts do not exist yet. A target behind a symbolic link is left
    // alone, as its place on the host is not known for certain.
    CreatedMountPoints(std::filesystem::path rootfs, const RunInstruction& run);

    // Removes what the RUN left of them: empty directories and empty files, innermost first,
    // up to the first path that existed before. Anything the command put there stays.
    void remove() const;

  private:
    struct Created {
        std::filesystem::path first_missing;  // the outermost path that did not exist
        std::filesystem::path target;
    };

    std::filesystem::path rootfs_;
    std::vector<Created> created_;
};

}  // namespace kelvo::builder
