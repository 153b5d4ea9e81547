#include "kelvo/builder/dockerfile/parser.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelvo/builder/alternative.hpp"
#include "parser_instructions.hpp"

namespace kelvo::builder::dockerfile {
namespace {

// Walks the nodes in order, filling one stage at a time.
class StageCollector {
  public:
    Result<Dockerfile> run(std::span<const syntax::Node> nodes) {
        for (const auto& node : nodes) {
            line_ = node.line;
            if (auto added = add(node.kind); !added) {
                return std::unexpected(std::move(added.error()));
            }
        }
        finish_stage();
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
                                      return {};  // nothing but ARG counts before the first FROM
                                  }
                                  auto instruction = convert_node(node);
                                  if (!instruction) {
                                      return std::unexpected(std::move(instruction.error()));
                                  }
                                  if (*instruction) {
                                      push(std::move(**instruction));
                                  }
                                  return {};
                              },
                          },
                          kind);
    }

    void start_stage(const syntax::FromNode& from) {
        finish_stage();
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
        for (const auto& stage : result_.stages) {
            if (stage.name == image) {
                return ImageRef::Stage{image};
            }
            if (stage.matches(image)) {
                return ImageRef::Stage{std::to_string(stage.index)};
            }
        }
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
        return std::unexpected(BuildError::DockerfileParse{1, std::move(document.error().message)});
    }
    return convert(document->nodes);
}

Result<Dockerfile> convert(std::span<const syntax::Node> nodes) {
    return StageCollector{}.run(nodes);
}

}  // namespace kelvo::builder::dockerfile
