#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A desktop configuration of the test's own, in a folder it is given: the
// default program for PNG pictures (or for the MIME types given, such as
// "x-scheme-handler/mailto") is a script that records the path or address it
// was started with, so a test can see what was opened and nothing real opens.
class RecordingViewer {
public:
    explicit RecordingViewer(const QString& root, const QStringList& mimeTypes = {QStringLiteral("image/png")});

    // The file the viewer writes the path or address it was given into, once
    // started (replaced at each start).
    QString RecordPath() const { return root_ + QStringLiteral("/opened.txt"); }
    // Whether the set-up succeeded.
    bool IsReady() const { return ready_; }
    // The environment with this configuration in place of the desktop's.
    // xdg-open asks for a display before it uses the desktop's viewers:
    // `display` names one, which need not answer.
    QProcessEnvironment Apply(QProcessEnvironment environment, const QString& display) const;

private:
    QString root_;
    bool ready_ = false;
};
