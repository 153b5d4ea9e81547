#pragma once
// Helpers for the tagged unions of the model: accepting exactly their alternatives, and
// visiting them with one lambda per alternative.

#include <concepts>
#include <type_traits>
#include <variant>

namespace kelvo::builder {

template <typename T, typename Variant>
struct IsAlternativeOf : std::false_type {};

template <typename T, typename... Alternatives>
struct IsAlternativeOf<T, std::variant<Alternatives...>>
    : std::bool_constant<(std::same_as<T, Alternatives> || ...)> {};

template <typename T, typename Variant>
concept AlternativeOf = IsAlternativeOf<std::remove_cvref_t<T>, Variant>::value;

// std::visit(Overloaded{[](const A&) {…}, [](const B&) {…}}, value)
template <typename... Functions>
struct Overloaded : Functions... {
    using Functions::operator()...;
};
// Clang before 17 does not deduce the arguments of aggregate templates by itself.
template <typename... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

}  // namespace kelvo::builder
