// Recording what a stage left behind.

#include "built_stages.hpp"

namespace kelvo::builder {
namespace {

// Stores `value` under the stage's index as text and, for a named stage, also under its name,
// which goes into `names`: stage 2 named "build" gives the keys "build" and "2". A later record
// for the same key replaces the earlier one.
void record(StringMap& map, std::set<std::string>& names, const Stage& stage,
            const std::string& value) {
    if (stage.name) {
        map.insert_or_assign(*stage.name, value);
        names.insert(*stage.name);
    }
    map.insert_or_assign(std::to_string(stage.index), value);
}

}  // namespace

void BuiltStages::record_image(const Stage& stage, const std::string& image) {
    record(images, names, stage, image);
}

void BuiltStages::record_container(const Stage& stage, const std::string& container) {
    record(containers, names, stage, container);
}

// A kept container wins over an image for the same key.
std::optional<std::string> BuiltStages::copy_source(const std::string& reference) const {
    if (const auto found = containers.find(reference); found != containers.end()) {
        return found->second;
    }
    if (const auto found = images.find(reference); found != images.end()) {
        return found->second;
    }
    return std::nullopt;
}

}  // namespace kelvo::builder
