// Pointing COPY --from at the intermediate image of a stage.

#include "copy_from.hpp"

namespace kelvo::builder {

// Only a --from found among the built stages is rewritten. A --from that names no built stage is
// taken as an image reference and is returned untouched, together with every non-COPY instruction.
Instruction for_execution(const Instruction& instruction, const BuiltStages& built) {
    const auto* copy = instruction.get_if<Instruction::Copy>();
    if (copy == nullptr || !copy->value.from) {
        return instruction;
    }
    const auto image = built.images.find(*copy->value.from);
    if (image == built.images.end()) {
        return instruction;
    }
    CopyInstruction rewritten = copy->value;
    rewritten.from = image->second;
    if (const auto workdir = built.workdirs.find(*copy->value.from);
        workdir != built.workdirs.end()) {
        // With workdir "/app", source "src/a" becomes "/app/src/a". A root workdir gives "/src/a"
        // rather than "//src/a". Absolute sources stay as written.
        const std::string prefix = workdir->second == "/" ? "/" : workdir->second + "/";
        for (std::string& source : rewritten.sources) {
            if (!source.starts_with('/')) {
                source = prefix + source;
            }
        }
    }
    return Instruction::Copy{std::move(rewritten)};
}

}  // namespace kelvo::builder
