#pragma once

#include "browser/devtools/devtools_transport.h"
#include "browser/devtools/message_framer.h"

#include <QSocketNotifier>

#include <memory>

// The browser's --remote-debugging-pipe: it reads commands on its fd 3 and
// writes replies and events on its fd 4, each message ended by a NUL byte.
// Both ends are read and written without blocking, driven by the event loop.
class PipeTransport final : public DevToolsTransport {
    Q_OBJECT
public:
    // Takes ownership of both descriptors.
    PipeTransport(int writeFd, int readFd, QObject* parent = nullptr);
    ~PipeTransport() override;

    void Send(const QByteArray& message) override;
    void Close() override;
    bool IsOpen() const override { return readFd_ >= 0; }

private:
    void ReadAvailable();
    void WritePending();
    void CloseFds();

    int writeFd_ = -1;
    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    MessageFramer framer_;
    QByteArray outBuffer_;
    bool closedSignalled_ = false;
};
