/*
 * Turns the syntax nodes of a build file into a Dockerfile made of stages. parse reads the text
 * with syntax::read and passes the nodes to convert, which runs a StageCollector over them in
 * order. A FROM closes the current stage and opens a new one. An ARG joins the current stage, or
 * the global ARGs when no FROM has come yet. Every other node is converted and appended to the
 * current stage together with its line. Errors raised while adding a node get that node's line,
 * and a file with no FROM, or with anything but ARG before the first FROM, is refused.
 */
#include "kelvo/builder/dockerfile/parser.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"
#include "parser_instructions.hpp"
#include "syntax_text.hpp"

namespace kelvo::builder::dockerfile {
namespace {

template <typename Node>
std::string keyword_of() {
    // Gives the keyword used in error messages for each node type that reaches before_first_stage
    // by the generic branch. The static_assert stops any type not listed here, other than
    // GenericNode, from compiling.
    if constexpr (std::is_same_v<Node, syntax::LabelNode>) {
        return "LABEL";
    } else if constexpr (std::is_same_v<Node, syntax::RunNode>) {
        return "RUN";
    } else if constexpr (std::is_same_v<Node, syntax::EntrypointNode>) {
        return "ENTRYPOINT";
    } else if constexpr (std::is_same_v<Node, syntax::CmdNode>) {
        return "CMD";
    } else if constexpr (std::is_same_v<Node, syntax::CopyNode>) {
        return "COPY";
    } else if constexpr (std::is_same_v<Node, syntax::AddNode>) {
        return "ADD";
    } else if constexpr (std::is_same_v<Node, syntax::EnvNode>) {
        return "ENV";
    } else {
        static_assert(std::is_same_v<Node, syntax::OnbuildNode>);
        return "ONBUILD";
    }
}

// Only ARG may come before the first FROM: anything else has no stage to run in.
template <typename Node>
Result<void> before_first_stage(const Node& node) {
    std::string word;
    // A generic node is converted first, so its own conversion error takes precedence over the
    // "before the first FROM" message. Its word is uppercased for that message.
    if constexpr (std::is_same_v<Node, syntax::GenericNode>) {
        if (auto converted = convert_node(node); !converted) {
            return std::unexpected(std::move(converted.error()));
        }
        word = syntax::ascii_upper(node.word);
    } else {
        word = keyword_of<Node>();
    }
    return std::unexpected(BuildError::DockerfileParse{
        .line = 0,
        .message = fmt::format("{} before the first FROM: only ARG may come before it", word),
        .column = 0});
}

// Walks the nodes in order, filling one stage at a time.
class StageCollector {
  public:
    Result<Dockerfile> run(std::span<const syntax::Node> nodes) {
        for (const auto& node : nodes) {
            // line_ is set before add, so both located and push use the line of the node being
            // handled.
            line_ = node.line;
            if (auto added = add(node.kind); !added) {
                return std::unexpected(located(std::move(added.error())));
            }
        }
        // The last stage is closed only after all nodes have been read.
        finish_stage();
        if (result_.stages.empty()) {
            return std::unexpected(BuildError::DockerfileParse{
                .line = 1,
                .message = "no FROM instruction: the file has no stage to build",
                .column = 0});
        }
        return std::move(result_);
    }

  private:
    Result<void> add(const syntax::NodeKind& kind) {
        return std::visit(Overloaded{
                              [&](const syntax::FromNode& from) -> Result<void> {
                                  start_stage(from);
                                  return {};
                              },
                              [&](const syntax::ArgNode& arg) -> Result<void> {
                                  ArgInstruction instruction{arg.name, arg.value};
                                  if (current_) {
                                      push(Instruction::Arg{std::move(instruction)});
                                  } else {
                                      result_.global_args.push_back(std::move(instruction));
                                  }
                                  return {};
                              },
                              [&](const auto& node) -> Result<void> {
                                  if (!current_) {
                                      return before_first_stage(node);
                                  }
                                  // An ARG never reaches this branch; the visitor handles it
                                  // above.
                                  auto instruction = convert_node(node);
                                  if (!instruction) {
                                      return std::unexpected(std::move(instruction.error()));
                                  }
                                  // An empty conversion adds nothing. Because push always appends
                                  // to both lists, instructions and instruction_lines stay the
                                  // same length.
                                  if (*instruction) {
                                      push(std::move(**instruction));
                                  }
                                  return {};
                              },
                          },
                          kind);
    }

    // The error with the line of the instruction it is about, where it has a place for one.
    BuildError located(BuildError error) const {
        // A DockerfileParse error gets the line only while its line is still 0, so a line already
        // set is kept. An InvalidInstruction always gets the current line, and other errors pass
        // through unchanged.
        if (auto* parse = std::get_if<BuildError::DockerfileParse>(&error.kind);
            parse && parse->line == 0) {
            parse->line = line_;
        } else if (auto* invalid = std::get_if<BuildError::InvalidInstruction>(&error.kind)) {
            invalid->line = line_;
        }
        return error;
    }

    void start_stage(const syntax::FromNode& from) {
        finish_stage();
        // Each FROM takes the next index, counting from 0. The resolved base and the raw FROM text
        // are both stored; expanded_base later expands the raw text.
        current_ = Stage{from_count_++,
                         from.alias,
                         base_image(from.image),
                         from.image,
                         first_flag(from.flags, "platform"),
                         {},
                         line_,
                         {}};
    }

    void push(Instruction instruction) {
        current_->instructions.push_back(std::move(instruction));
        current_->instruction_lines.push_back(line_);
    }

    // The name or the index of an earlier stage designates that stage; anything else is an
    // image.
    ImageRef base_image(const std::string& image) const {
        // Only stages that are already finished are searched, so a FROM can never name its own
        // stage or a later one. An exact name match is kept as a name reference; a matches() hit
        // is stored by the stage's index, and the earliest stage wins.
        for (const auto& stage : result_.stages) {
            if (stage.name == image) {
                return ImageRef::Stage{image};
            }
            if (stage.matches(image)) {
                return ImageRef::Stage{std::to_string(stage.index)};
            }
        }
        // Anything that names no earlier stage is read as an image or as scratch.
        return ImageRef::parse(image);
    }

    void finish_stage() {
        if (current_) {
            result_.stages.push_back(std::move(*current_));
            current_.reset();
        }
    }

    Dockerfile result_;
    std::optional<Stage> current_;
    std::size_t line_ = 0;
    std::size_t from_count_ = 0;
};

}  // namespace

Result<Dockerfile> parse(std::string_view text) {
    auto document = syntax::read(text);
    if (!document) {
        syntax::SyntaxError& error = document.error();
        return std::unexpected(
            BuildError::DockerfileParse{.line = std::max<std::size_t>(error.line, 1),
                                        .message = std::move(error.message),
                                        .column = error.column});
    }
    return convert(document->nodes);
}

Result<Dockerfile> convert(std::span<const syntax::Node> nodes) {
    return StageCollector{}.run(nodes);
}

}  // namespace kelvo::builder::dockerfile
