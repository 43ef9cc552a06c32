#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// What an operation gives back: its value, or the text of why it failed, in
// words the user can act on. One way to fail for operations that return;
// errors raised as exceptions are those that reach the event loop's error box.
template <typename T>
class Result {
public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    static Result Failed(QString text) { return Result(Failure{std::move(text)}); }

    explicit operator bool() const { return outcome_.index() == 0; }
    T& Value() { return std::get<0>(outcome_); }
    // The failure's text; empty for a value.
    QString FailureText() const { return *this ? QString() : std::get<1>(outcome_).text; }

private:
    struct Failure {
        QString text;
    };
    explicit Result(Failure failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}

    std::variant<T, Failure> outcome_;
};

// An operation that gives nothing back, or fails; a failure stays one
// whatever its text.
template <>
class Result<void> {
public:
    Result() = default;
    static Result Failed(QString text)
    {
        Result result;
        result.failure_ = std::move(text);
        return result;
    }

    explicit operator bool() const { return !failure_; }
    QString FailureText() const { return failure_.value_or(QString()); }

private:
    std::optional<QString> failure_;
};
