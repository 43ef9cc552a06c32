#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A browser that runs as someone else's would: chromium-headless-shell started
// by the test with a DevTools port of its own choosing on 127.0.0.1 and a
// profile folder of its own, in a process group of its own. It is killed
// with its whole group when the object goes.
class RemoteEngine {
public:
    RemoteEngine();
    ~RemoteEngine();

    RemoteEngine(const RemoteEngine&) = delete;
    RemoteEngine& operator=(const RemoteEngine&) = delete;

    // Why it could not be started, or an empty text once it listens.
    QString Start();

    quint16 Port() const { return port_; }
    // ws://127.0.0.1:PORT/devtools/browser/ID, as its DevToolsActivePort says.
    QString SocketEndpoint() const;
    // http://127.0.0.1:PORT
    QString HttpEndpoint() const;
    qint64 ProcessGroup() const { return group_; }

    // Kills the browser's whole process group now.
    void Kill();
    // Stops (SIGSTOP) or resumes (SIGCONT) the whole group.
    void Freeze(bool frozen);

    // Sends one command to the browser on a connection of the test's own and
    // waits for its result; nothing on failure.
    std::optional<QJsonObject> Call(const QString& method, const QJsonObject& params = {}, int deadlineMs = 30000);
    // The browser's contexts other than its default one.
    QJsonArray Contexts();
    // The targets of type page.
    QJsonArray Pages();

private:
    QTemporaryDir profile_;
    std::unique_ptr<QProcess> process_;
    qint64 group_ = -1;
    quint16 port_ = 0;
    QString browserPath_;
};
