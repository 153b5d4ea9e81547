/*
 * Fills the build file with `base_image` and, only when `env` is not empty, a space and `env`
 * after APP_HOME=/app; for example, `env` "DEBUG=1" gives "ENV APP_HOME=/app DEBUG=1", and an
 * empty `env` leaves "ENV APP_HOME=/app".
 */
#include "bench_files.hpp"

#include <fmt/format.h>

namespace kelvo::bench {

std::string twelve_instructions(std::string_view base_image, std::string_view env) {
    return fmt::format(
        "FROM {}\n"
        "ENV APP_HOME=/app{}{}\n"
        "WORKDIR /app\n"
        "COPY hello.txt ./\n"
        "RUN echo building > build.log\n"
        "RUN mkdir -p /app/data && echo one > /app/data/one.txt\n"
        "COPY data/ /app/data/\n"
        "RUN wc -c hello.txt > size.txt\n"
        "LABEL org.example.stage=single\n"
        "EXPOSE 8080\n"
        "RUN ls /app/data > listing.txt\n"
        "USER nobody\n"
        "CMD [\"cat\", \"/app/listing.txt\"]\n",
        base_image, env.empty() ? "" : " ", env);
}

}  // namespace kelvo::bench
