/*
 * Turns each kind of buildah installation error into a one-line message by visiting the variant.
 * The NotFound message also appends install guidance chosen from the distribution ID.
 */
#include "kelvo/builder/buildah/install_error.hpp"

#include <fmt/format.h>

#include "kelvo/builder/buildah/install_guidance.hpp"

namespace kelvo::builder::buildah {

std::string InstallError::message() const {
    // std::visit needs a matching lambda for every alternative of kind, so adding an alternative
    // without one fails to compile.
    return std::visit(
        Overloaded{
            [](const NotFound&) { return "Buildah not found. " + install_instructions(); },
            [](const VersionTooOld& e) {
                return fmt::format("Buildah version {} is below minimum required version {}",
                                   e.found, e.required);
            },
            [](const UnsupportedPlatform& e) {
                return fmt::format("Unsupported platform: {}/{}", e.os, e.arch);
            },
            [](const DownloadFailed& e) { return "Download failed: " + e.message; },
            [](const Io& e) { return "IO error: " + e.error.message(); },
            [](const VersionParse& e) {
                return "Failed to parse buildah version output: " + e.message;
            },
            [](const ExecutionFailed& e) { return "Failed to execute buildah: " + e.message; },
        },
        kind);
}

}  // namespace kelvo::builder::buildah
