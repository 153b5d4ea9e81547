#pragma once
// An operating-system failure as a value: the errno code and the text that explains it.

#include <string>

namespace kelvo::platform {

struct SystemError {
    int code = 0;
    std::string message;

    // The system's text for `code` ("No such file or directory" for ENOENT).
    static SystemError from_errno(int code);

    // "No such file or directory (os error 2)".
    std::string describe() const;

    bool operator==(const SystemError&) const = default;
};

}  // namespace kelvo::platform
