#pragma once

#include <QString>

// A headless X server on a display number it picks itself; stopped with the
// object.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsRunning() const { return !display_.isEmpty(); }
    QString Display() const { return display_; }  // ":N"

private:
    qint64 pid_ = 0;
    QString display_;
};
