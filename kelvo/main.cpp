// kelvo: builds images from scripts and CI, with line-oriented progress instead of a
// full-screen interface.

#include <cstdio>
#include <type_traits>
#include <variant>

#include "build_run.hpp"
#include "cache_prune.hpp"
#include "command_line.hpp"
#include "runtimes_listing.hpp"
#include "validate_files.hpp"

int main(int argc, char** argv) {
    using namespace kelvo::tool;
    // The result is either a Request variant or an EarlyExit carrying its own stdout text, stderr
    // text and status. Help and version also come back this way, with status 0.
    auto request = parse_command_line(argc, argv);
    if (!request) {
        std::fputs(request.error().out.c_str(), stdout);
        std::fputs(request.error().err.c_str(), stderr);
        return request.error().status;
    }
    // Every branch returns the process's exit status.
    return std::visit(
        [](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, BuildRequest>) {
                return run_build(r);
            } else if constexpr (std::is_same_v<R, ValidateRequest>) {
                return run_validate(r.files);
            } else if constexpr (std::is_same_v<R, CachePruneRequest>) {
                return run_cache_prune(r);
            } else {
                // Adding a Request alternative without a branch here fails to compile.
                static_assert(std::is_same_v<R, RuntimesRequest>);
                // With a name, this prints that runtime's Dockerfile; without one, the list.
                std::fputs(
                    (r.runtime ? format_runtime_dockerfile(*r.runtime) : format_runtime_list())
                        .c_str(),
                    stdout);
                return 0;
            }
        },
        *request);
}
