#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>

// Asks the desktop, with xdg-mime, whether it has a default program for a
// file: first the file's type, then the program for that type. The same
// tool answers for xdg-open, so "found" means xdg-open will use that
// program. Nothing waits: the answer comes through the callback, once, and
// "not found" also when xdg-mime is missing, fails or does not answer in time.
class TDesktopProgramQuery final : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(bool found)>;

    explicit TDesktopProgramQuery(QObject* parent = nullptr);

    // False when a query is still running (its answer comes as promised).
    bool Start(const QString& file, Answer answer);
    bool Running() const { return process_ != nullptr; }

private:
    void Run(const QStringList& arguments, std::function<void(const QString& output)> next);
    void Finish(bool found);

    QPointer<QProcess> process_;
    QTimer deadline_;
    Answer answer_;
};
