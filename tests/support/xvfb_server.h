#pragma once

#include <QSize>
#include <QString>

// A headless X server on a display number it picks itself, with one screen of
// the given size; stopped with the object.
class XvfbServer {
public:
    explicit XvfbServer(QSize screen = QSize(640, 480));
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsRunning() const { return !display_.isEmpty(); }
    QString Display() const { return display_; }  // ":N"

private:
    qint64 pid_ = 0;
    QString display_;
};
