#include "syntax_json.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>

namespace kelvo::builder::dockerfile::syntax {
namespace {

using Json = nlohmann::json;

// Accepts one flat array of strings and stops at the first other event, so a deeply nested
// or huge non-array costs nothing and never builds a document. Refusing by returning false
// keeps the parser from throwing.
class StringArrayReader final : public nlohmann::json_sax<Json> {
  public:
    std::vector<std::string> strings;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }

    // A NUL ("\u0000") could never reach a program as part of an argument.
    bool string(string_t& value) override {
        if (!in_array_ || value.find('\0') != string_t::npos) {
            return false;
        }
        strings.push_back(std::move(value));
        return true;
    }
    bool start_array(std::size_t) override {
        if (in_array_ || done_) {
            return false;
        }
        in_array_ = true;
        return true;
    }
    bool end_array() override {
        in_array_ = false;
        done_ = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool in_array_ = false;
    bool done_ = false;
};

}  // namespace

std::optional<std::vector<std::string>> parse_string_array(std::string_view text) {
    StringArrayReader reader;
    if (!Json::sax_parse(text, &reader)) {
        return std::nullopt;
    }
    return std::move(reader.strings);
}

}  // namespace kelvo::builder::dockerfile::syntax
