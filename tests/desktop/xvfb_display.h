#pragma once

#include <QSize>
#include <QString>

// A headless X server of the tests' own, on a display number it picks itself
// (-displayfd), with one screen of the given size; stopped with the object.
class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize screen);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool IsRunning() const { return !display_.isEmpty(); }
    QString Display() const { return display_; }  // ":N"

private:
    long pid_ = 0;
    QString display_;
};
