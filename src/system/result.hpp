// What every command returns: its value, or the error text that reaches the page unchanged.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zarvo {

struct Error {
    std::string text;
};

// Makes an Error rather than a Result, so the same call can be returned from a function with any
// Result type.
inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    // Both constructors are implicit, which lets a command return a plain value or an Error
    // directly. The alternative is chosen by position: 0 is the value, 1 the error.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    // Tells success, not content: a Result<bool> holding false still tests true, and the answer
    // itself is read with *.
    explicit operator bool() const { return ok(); }
    // Reading the value of a failure, or the error of a success, throws std::bad_variant_access.
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<1>(state_).text; }
    // Moves the text out, so a caller can pass a failure on under another Result type; error()
    // should not be relied on afterwards.
    Error take_error() { return std::move(std::get<1>(state_)); }

private:
    std::variant<T, Error> state_;
};

// A command that answers no value (the page receives null).
struct Nothing {};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Nothing) {}
    Result(Error error) : error_(std::move(error.text)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    Error take_error() { return Error{std::move(error_)}; }

private:
    std::string error_;
    // Kept apart from the text, so a failure with an empty message is still a failure.
    bool failed_ = false;
};

inline constexpr Nothing done{};

}  // namespace zarvo
