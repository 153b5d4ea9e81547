#pragma once
// A heap-held value with value semantics, so a type can contain an instance of itself.

#include <memory>
#include <utility>

namespace kelvo::builder {

// Copying a Box copies its value and comparing compares values. A moved-from Box holds
// nothing until it is assigned again; reading it is a programming error.
template <typename T>
class Box {
  public:
    Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : value_(copy_of(other)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) {
            value_ = copy_of(other);
        }
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return value_.get(); }
    T* operator->() { return value_.get(); }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a.value_ || !b.value_) {
            return a.value_ == b.value_;
        }
        return *a.value_ == *b.value_;
    }

  private:
    static std::unique_ptr<T> copy_of(const Box& other) {
        return other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    }

    std::unique_ptr<T> value_;
};

}  // namespace kelvo::builder
