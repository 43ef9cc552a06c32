#pragma once

#include <QByteArray>
#include <QCoreApplication>

#include <cstdlib>
#include <cstdio>
#include <vector>

#include "browser/devtools/devtools_transport.h"
#include "browser/devtools/message_framer.h"

// What the fuzz targets share: the engine's side of a DevTools pipe, fed
// with the fuzzer's bytes, and a check that stops the run with a message.

// The connection's timers and queued failures need an application object.
// Qt's own warnings about broken input (libpng's, for one) are expected here.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// A failed check is a crash the fuzzer records, with the input that made it.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Plays the engine: bytes go through the framer the pipe uses, in pieces of
// the sizes given, and every message it completes reaches the connection.
class FuzzTransport final : public DevToolsTransport {
public:
    void Send(const QByteArray&) override { ++sent; }
    void Close() override
    {
        if (!open)
            return;
        open = false;
        emit Closed();
    }
    bool IsOpen() const override { return open; }

    // False when the transport closed while the bytes were delivered.
    bool Feed(const QByteArray& bytes, const std::vector<qsizetype>& pieces)
    {
        qsizetype at = 0;
        size_t piece = 0;
        while (at < bytes.size() && open) {
            const qsizetype size = pieces.empty() ? bytes.size()
                                                  : std::max<qsizetype>(1, pieces[piece++ % pieces.size()]);
            const qsizetype take = std::min(size, bytes.size() - at);
            const bool goOn = framer_.Append(bytes.constData() + at, take, [this](QByteArray message) {
                emit MessageReceived(message);
                return open;
            });
            if (!goOn)
                return false;
            at += take;
        }
        return open;
    }

    int sent = 0;
    bool open = true;

private:
    MessageFramer framer_;
};
