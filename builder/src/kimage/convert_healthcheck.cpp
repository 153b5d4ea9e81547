/*
 * Builds a HEALTHCHECK instruction from a KImagefile healthcheck. The command takes shell or exec
 * form, retries is copied as is, and interval, timeout and start period are parsed from duration
 * text. A table pairs each optional text with the field it fills, so one loop handles all three,
 * and an absent text leaves its field empty. The first duration that fails to parse aborts with a
 * validation error naming that setting.
 */
#include <fmt/format.h>

#include "command_form.hpp"
#include "kelvo/builder/dockerfile/duration.hpp"
#include "kelvo/builder/kimage/converter.hpp"

namespace kelvo::builder::kimage {

Result<Instruction> healthcheck_instruction(const KHealthcheck& healthcheck) {
    HealthcheckInstruction::Check check{.command = shell_or_exec(healthcheck.cmd),
                                        .retries = healthcheck.retries};
    struct Duration {
        std::string_view what;
        const std::optional<std::string>& text;
        std::optional<std::chrono::nanoseconds>& value;
    };
    const Duration durations[] = {
        {"healthcheck interval", healthcheck.interval, check.interval},
        {"healthcheck timeout", healthcheck.timeout, check.timeout},
        {"healthcheck start_period", healthcheck.start_period, check.start_period},
    };
    for (const auto& duration : durations) {
        if (!duration.text) {
            continue;
        }
        auto parsed = dockerfile::parse_duration(*duration.text);
        if (!parsed) {
            return std::unexpected(BuildError::KImagefileValidation{
                fmt::format("invalid {} '{}': {}", duration.what, *duration.text, parsed.error())});
        }
        // The loop variable is const, but value is a reference member, so this assignment still
        // lands in check.
        duration.value = *parsed;
    }
    return Instruction::Healthcheck{HealthcheckInstruction{std::move(check)}};
}

}  // namespace kelvo::builder::kimage
