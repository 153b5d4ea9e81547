// Recording a committed stage.

#include "built_stages.hpp"

namespace kelvo::builder {

void BuiltStages::record(const Stage& stage, const std::string& image) {
    if (stage.name) {
        images.insert_or_assign(*stage.name, image);
        names.insert(*stage.name);
    }
    images.insert_or_assign(std::to_string(stage.index), image);
}

}  // namespace kelvo::builder
