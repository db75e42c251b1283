#pragma once
// The result of an operation that gives a value or fails: the value, or why
// it failed. The platform's operations report failures this way (or by an
// error value of their own), never through errno and never by throwing.

#include <optional>
#include <utility>

namespace lumitra::platform {

// Marks an error as the failure of an operation: `return Failure{error};`.
template <typename E>
struct Failure {
    E error;
};
template <typename E>
Failure(E) -> Failure<E>;

template <typename T, typename E>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure<E> failure) : error_(std::move(failure.error)) {}

    bool succeeded() const { return value_.has_value(); }
    explicit operator bool() const { return succeeded(); }

    // The value; only after success.
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    T value_or(T fallback) const { return value_.value_or(std::move(fallback)); }

    // Why it failed; only after a failure.
    const E& error() const { return error_; }

    // Equal to a value when it succeeded with that value.
    friend bool operator==(const Result& result, const T& value) {
        return result.value_.has_value() && *result.value_ == value;
    }

private:
    std::optional<T> value_;
    E error_{};
};

} // namespace lumitra::platform
