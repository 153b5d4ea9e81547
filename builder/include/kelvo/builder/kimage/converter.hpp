#pragma once
// Turns a checked KImage into the Dockerfile model, so a KImagefile builds like a Dockerfile.
//
// Every failure is KImagefileValidation and the first one ends the conversion. The conversion
// never reads files or runs anything; it maps records to records and reads the texts that
// carry their own syntax (port texts and durations).

#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"
#include "kelvo/builder/error.hpp"
#include "kelvo/builder/kimage/types.hpp"

namespace kelvo::builder::kimage {

// Top-level `args` become the global arguments (by name; an empty value means no default).
// A `base` file gives one unnamed stage; a `stages` file one stage per entry, in order, whose
// `base` is a stage reference when it names a stage of the file, and the top-level image
// settings are appended to the last stage. A `build` must already have been replaced by a
// `base`; `runtime` and `wasm` files are not converted.
Result<Dockerfile> kimage_to_dockerfile(const KImage& image);

// `run`, `copy`, `add`, `env`, `workdir` or `user`, the first one present.
Result<Instruction> convert_step(const KStep& step);

// One Expose per port; a port number is TCP, a text goes through parse_exposed_port.
Result<std::vector<Instruction>> expose_instructions(const KExpose& expose);

// A Check whose `interval`, `timeout` and `start_period` are read by parse_duration.
Result<Instruction> healthcheck_instruction(const KHealthcheck& healthcheck);

}  // namespace kelvo::builder::kimage
