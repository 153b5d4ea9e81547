// Recording a committed stage.

#include "built_stages.hpp"

namespace kelvo::builder {

void BuiltStages::record(const Stage& stage, const std::string& image, const std::string& workdir) {
    const std::string index = std::to_string(stage.index);
    if (stage.name) {
        images.insert_or_assign(*stage.name, image);
        workdirs.insert_or_assign(*stage.name, workdir);
        names.insert(*stage.name);
    }
    images.insert_or_assign(index, image);
    workdirs.insert_or_assign(index, workdir);
}

}  // namespace kelvo::builder
