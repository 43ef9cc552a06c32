#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include "support/recording_viewer.h"

// For a test of this process: the desktop's default programs for web and
// mail links and for help files are a recording script (RecordingViewer),
// so what the window opens is recorded and nothing real opens. The
// environment of the process is changed while the object lives.
class RecordedOpening {
public:
    explicit RecordedOpening(const QStringList& mimeTypes = DefaultMimeTypes());
    ~RecordedOpening();
    RecordedOpening(const RecordedOpening&) = delete;
    RecordedOpening& operator=(const RecordedOpening&) = delete;

    static QStringList DefaultMimeTypes();

    bool IsReady() const { return viewer_.IsReady(); }
    // Waits for the next address or path that the desktop opened, and
    // forgets it; empty when none came before the deadline.
    QString NextOpened(int deadlineMs = 60000);
    // Whether anything was opened within ms.
    bool NothingOpenedFor(int ms);

private:
    QTemporaryDir dir_;
    RecordingViewer viewer_;
    QList<QPair<QByteArray, std::optional<QByteArray>>> saved_;
};
