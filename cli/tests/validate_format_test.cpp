/*
 * Table-driven test of decide_format and its order of precedence. First, a name containing
 * "KImagefile" in exactly those capitals wins. Next comes a lowercase .yaml or .yml extension.
 * Last, the first non-blank word of the text must be a KImagefile key followed directly by a
 * colon. Anything else is a Dockerfile.
 */
#include <gtest/gtest.h>

#include "views/validate_view.hpp"

namespace kelvo::cli {
namespace {

// One row: the name and text given to decide_format, and the format it must return.
struct FormatCase {
    const char* file_name;
    const char* text;
    BuildFileFormat expected;
};

TEST(DecideFormat, ByNameThenExtensionThenFirstWords) {
    using enum BuildFileFormat;
    // "version : 1" and "basement: x" show that the key must be a whole word with the colon right
    // after it. A leading "#" line is not skipped, so its key does not count.
    const FormatCase cases[] = {
        {"KImagefile.txt", "FROM alpine", KImagefile},  // the name, in these capitals
        {"prod.KImagefile.bak", "FROM alpine", KImagefile},
        {"kimagefile", "FROM alpine", Dockerfile},
        {"kimagefile", "base: alpine", KImagefile},
        {"build.yaml", "FROM alpine", KImagefile},  // the extension, in these capitals
        {"build.yml", "", KImagefile},
        {"build.YAML", "FROM alpine", Dockerfile},
        {"build.YAML", "runtime: node20", KImagefile},
        {".yaml", "FROM alpine", Dockerfile},  // a leading dot starts no extension
        {"app.yaml.bak", "FROM alpine", Dockerfile},
        {"Dockerfile", "# version: 1\nFROM alpine", Dockerfile},
        {"Dockerfile", "  \n\t version: \"1\"\nbase: alpine", KImagefile},
        {"Dockerfile", "\u00a0\u2003stages:", KImagefile},  // Unicode white space
        {"Containerfile", "wasm:\n  target: preview2", KImagefile},
        {"Dockerfile", "version : 1", Dockerfile},
        {"Dockerfile", "basement: x", Dockerfile},
        {"Dockerfile", "", Dockerfile},
    };
    for (const auto& c : cases) {
        // A failing row prints both its name and its text.
        EXPECT_EQ(decide_format(c.file_name, c.text), c.expected) << c.file_name << " / " << c.text;
    }
}

}  // namespace
}  // namespace kelvo::cli
