#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure that carries the text the user is shown. Raised by the core,
// caught at the boundary of an event handler by the front end.
class CaptureError : public std::exception {
public:
    explicit CaptureError(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}

    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString text_;
    std::string utf8_;
};
