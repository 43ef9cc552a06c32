#pragma once

#include "base/capture_failure.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// What an operation gives back: its value, or the text of why it failed, in
// words the user can act on, with the kind of failure for callers that tell
// kinds apart (Capture unless given). One way to fail for operations that
// return; errors raised as exceptions are those that reach the event loop's
// error box.
template <typename T>
class Result {
public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    static Result Failed(QString text, TFailureKind kind = TFailureKind::Capture)
    {
        return Result(Failure{std::move(text), kind});
    }

    explicit operator bool() const { return outcome_.index() == 0; }
    T& Value() { return std::get<0>(outcome_); }
    // The failure's text; empty for a value.
    QString FailureText() const { return *this ? QString() : std::get<1>(outcome_).text; }
    // The failure's kind; meaningless for a value.
    TFailureKind FailureKind() const { return *this ? TFailureKind::Capture : std::get<1>(outcome_).kind; }

private:
    struct Failure {
        QString text;
        TFailureKind kind;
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
    static Result Failed(QString text, TFailureKind kind = TFailureKind::Capture)
    {
        Result result;
        result.failure_ = std::move(text);
        result.kind_ = kind;
        return result;
    }

    explicit operator bool() const { return !failure_; }
    QString FailureText() const { return failure_.value_or(QString()); }
    TFailureKind FailureKind() const { return kind_; }

private:
    std::optional<QString> failure_;
    TFailureKind kind_ = TFailureKind::Capture;
};
