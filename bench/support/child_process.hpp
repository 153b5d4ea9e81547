#pragma once
// Running the outside programs a bench compares against, and waiting for them.

#include <string>
#include <vector>

namespace kelvo::bench {

struct Finished {
    std::string out;
    std::string err;
    int exit_code = -1;  // also -1 when the program could not be started

    [[nodiscard]] bool succeeded() const { return exit_code == 0; }
    // The first line of standard output: the id or name buildah answers with.
    [[nodiscard]] std::string first_line() const;
};

// Both output streams collected in full.
Finished run_captured(const std::string& program, std::vector<std::string> args);

// Standard output thrown away by the kernel, as `program args > /dev/null` in a shell would:
// the baseline that pays nothing for the output it produces. Standard error is collected.
Finished run_discarding_output(const std::string& program, std::vector<std::string> args);

}  // namespace kelvo::bench
