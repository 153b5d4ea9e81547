#pragma once
// Build files more than one bench builds.

#include <string>
#include <string_view>

namespace kelvo::bench {

// File a: one stage, 12 instructions (ENV, WORKDIR, 2 COPY from the context — hello.txt and
// data/ — 4 RUN, LABEL, EXPOSE, USER, CMD). `env` goes on the ENV line after APP_HOME=/app.
std::string twelve_instructions(std::string_view base_image, std::string_view env = "");

}  // namespace kelvo::bench
