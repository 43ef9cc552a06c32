#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace outtest {

// A 16-bit page whose pixel (x, y) has the colour colourAt(x, y).
QImage MakePage(int width, int height, const std::function<QRgb(int, int)>& colourAt);

// Runs a program with a deadline; a program that overruns is killed.
struct ProgramResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;  // standard output
    QByteArray errors;  // standard error
};
ProgramResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMillis,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Runs one (usually DISABLED_) test of this test program in a process of its
// own, for what must happen in another process or environment.
ProgramResult RunTestInChild(const QString& testName, const QProcessEnvironment& environment,
                             int timeoutMillis = 60000);

// Reads a picture file with ImageMagick, independently of Qt's readers.
QImage DecodeWithImageMagick(const QString& path);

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

}  // namespace outtest
