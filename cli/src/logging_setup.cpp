#include "logging_setup.hpp"

#include <kelvo/platform/log_filter.hpp>
#include <kelvo/platform/utf8.hpp>

namespace kelvo::cli {

std::expected<std::optional<platform::log::SinkGuard>, std::string> start_logging(
    const char* value) {
    using platform::log::Filter;
    if (value == nullptr || !platform::is_valid_utf8(value)) {
        return std::nullopt;
    }
    auto guard = platform::log::install_file_sink(
        log_file, Filter::parse(value).value_or(Filter(platform::log::LevelFilter::Info)));
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    return std::optional(std::move(*guard));
}

}  // namespace kelvo::cli
