#pragma once
// The rules of a KImagefile that its YAML shape cannot express. Each check stops at the first
// rule broken and reports it as KImagefileValidation; nothing is changed.

#include <cstddef>
#include <optional>
#include <string_view>

#include "kelvo/builder/error.hpp"
#include "kelvo/builder/kimage/types.hpp"

namespace kelvo::builder::kimage {

// The version is "1" if given; exactly one of `runtime`, `wasm`, `stages`, `base` and `build`
// is set; the steps of a `base` or `build` file are valid; every stage has exactly one of
// `base` and `build`, and valid steps, checked stage by stage in document order.
Result<void> validate_kimage(const KImage& image);

// One step carries exactly one instruction key (`run`, `copy`, `add`, `env`, `workdir`,
// `user`), `copy` and `add` a `to`, and only `run` a non-empty `cache`, only `copy` and `add`
// a `from`, `owner` or `chmod`. `position` counts from 1; `stage` is none for top-level steps.
Result<void> validate_step(const KStep& step, std::size_t position,
                           std::optional<std::string_view> stage);

}  // namespace kelvo::builder::kimage
