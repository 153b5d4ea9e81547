#pragma once
// The in-memory form of a container build: a Dockerfile of stages, each a base image and
// a list of instructions. Every build source ends up in this form.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"
#include "kelvo/builder/box.hpp"
#include "kelvo/builder/dockerfile/image_ref.hpp"
#include "kelvo/builder/dockerfile/run_mount.hpp"
#include "kelvo/builder/dockerfile/shell_or_exec.hpp"

namespace kelvo::builder {

using StringMap = std::map<std::string, std::string>;

enum class RunNetwork { Default, None, Host };
enum class RunSecurity { Sandbox, Insecure };

struct RunInstruction {
    ShellOrExec command{};
    std::vector<RunMount> mounts{};
    std::optional<RunNetwork> network{};
    std::optional<RunSecurity> security{};
    bool operator==(const RunInstruction&) const = default;
};

// A file that COPY or ADD writes from a here-document of the Dockerfile.
struct HeredocFile {
    std::string name{};  // the delimiter word: the file name when the destination is a directory
    std::string body{};  // every line with its line break; leading tabs gone for "<<-"
    bool expand = true;  // false when the delimiter was quoted: variables stay as written
    bool operator==(const HeredocFile&) const = default;
};

struct CopyInstruction {
    std::vector<std::string> sources{};
    std::string destination{};
    std::optional<std::string> from{};  // stage name, stage index or image
    std::optional<std::string> chown{};
    std::optional<std::string> chmod{};
    bool link = false;
    std::vector<std::string> exclude{};
    std::vector<HeredocFile> heredocs{};  // written in addition to the sources
    bool operator==(const CopyInstruction&) const = default;
};

struct AddInstruction {
    std::vector<std::string> sources{};
    std::string destination{};
    std::optional<std::string> chown{};
    std::optional<std::string> chmod{};
    bool link = false;
    std::optional<std::string> checksum{};
    bool keep_git_dir = false;
    std::vector<HeredocFile> heredocs{};  // written in addition to the sources
    bool operator==(const AddInstruction&) const = default;
};

struct EnvInstruction {
    StringMap vars{};
    bool operator==(const EnvInstruction&) const = default;
};

struct ArgInstruction {
    std::string name{};
    std::optional<std::string> default_value{};  // "default" in the summary text
    bool operator==(const ArgInstruction&) const = default;
};

struct HealthcheckInstruction {
    // Switches off the health check inherited from the base image.
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Check {
        ShellOrExec command{};
        std::optional<std::chrono::nanoseconds> interval{};
        std::optional<std::chrono::nanoseconds> timeout{};
        std::optional<std::chrono::nanoseconds> start_period{};
        std::optional<std::chrono::nanoseconds> start_interval{};
        std::optional<std::uint32_t> retries{};
        bool operator==(const Check&) const = default;
    };

    using Kind = std::variant<None, Check>;

    HealthcheckInstruction() = default;
    template <AlternativeOf<Kind> V>
    HealthcheckInstruction(V value) : kind(std::move(value)) {}

    bool operator==(const HealthcheckInstruction&) const = default;

    Kind kind;
};

// One instruction of a stage; each kind holds its payload in `value`.
struct Instruction {
    struct Run {
        RunInstruction value{};
        bool operator==(const Run&) const = default;
    };
    struct Copy {
        CopyInstruction value{};
        bool operator==(const Copy&) const = default;
    };
    struct Add {
        AddInstruction value{};
        bool operator==(const Add&) const = default;
    };
    struct Env {
        EnvInstruction value{};
        bool operator==(const Env&) const = default;
    };
    struct Workdir {
        std::string value{};
        bool operator==(const Workdir&) const = default;
    };
    struct Expose {
        // The ports as written, in order: "8080", "53/udp", "${PORT}/tcp"; see
        // exposed_port.hpp.
        std::vector<std::string> value{};
        bool operator==(const Expose&) const = default;
    };
    struct Label {
        StringMap value{};
        bool operator==(const Label&) const = default;
    };
    struct User {
        std::string value{};  // user, optionally with ":group"
        bool operator==(const User&) const = default;
    };
    struct Entrypoint {
        ShellOrExec value{};
        bool operator==(const Entrypoint&) const = default;
    };
    struct Cmd {
        ShellOrExec value{};
        bool operator==(const Cmd&) const = default;
    };
    struct Volume {
        std::vector<std::string> value{};  // mount points
        bool operator==(const Volume&) const = default;
    };
    struct Shell {
        std::vector<std::string> value{};  // the shell and its arguments
        bool operator==(const Shell&) const = default;
    };
    struct Arg {
        ArgInstruction value{};
        bool operator==(const Arg&) const = default;
    };
    struct Stopsignal {
        std::string value{};  // name or number, as written
        bool operator==(const Stopsignal&) const = default;
    };
    struct Healthcheck {
        HealthcheckInstruction value{};
        bool operator==(const Healthcheck&) const = default;
    };
    struct Onbuild {
        Box<Instruction> value;  // the trigger
        std::string text{};      // the trigger as written after ONBUILD: "RUN echo hi"
        bool operator==(const Onbuild&) const = default;
    };

    // The image's author (the deprecated MAINTAINER instruction).
    struct Maintainer {
        std::string value{};
        bool operator==(const Maintainer&) const = default;
    };

    using Kind = std::variant<Run, Copy, Add, Env, Workdir, Expose, Label, User, Entrypoint, Cmd,
                              Volume, Shell, Arg, Stopsignal, Healthcheck, Onbuild, Maintainer>;

    template <AlternativeOf<Kind> V>
    Instruction(V value) : kind(std::move(value)) {}

    template <AlternativeOf<Kind> V>
    const V* get_if() const {
        return std::get_if<V>(&kind);
    }

    bool operator==(const Instruction&) const = default;

    Kind kind;
};

struct Stage {
    std::size_t index = 0;              // position in the file, from 0
    std::optional<std::string> name{};  // the AS alias, as written
    ImageRef base_image{};
    // The FROM image as written, variable references included; empty when the stage was not
    // read from a FROM line.
    std::string base_text{};
    std::optional<std::string> platform{};  // the FROM --platform value, as written
    std::vector<Instruction> instructions{};
    // Where the FROM line and each instruction start in the build file, from 1; 0 and empty
    // when the stage was not read from a file.
    std::size_t line = 0;
    std::vector<std::size_t> instruction_lines{};

    // The line of instruction `index`, 0 when unknown.
    std::size_t line_of(std::size_t index) const {
        return index < instruction_lines.size() ? instruction_lines[index] : 0;
    }

    // The name if there is one, else the index in decimal.
    std::string identifier() const;

    // Whether a target or COPY --from reference designates this stage: the exact name, or
    // the index as an unsigned decimal with at most one leading "+".
    bool matches(std::string_view reference) const;

    bool operator==(const Stage&) const = default;
};

struct Dockerfile {
    std::vector<ArgInstruction> global_args{};  // ARGs before the first FROM
    std::vector<Stage> stages{};                // stages[i].index == i
    // A KImagefile's top-level arguments reach every stage without being declared there; a
    // Dockerfile's global ARGs only the stages that declare them again.
    bool global_args_in_every_stage = false;
    bool operator==(const Dockerfile&) const = default;
};

}  // namespace kelvo::builder
