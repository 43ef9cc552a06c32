#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QString>

// The requests a page has in flight, from the engine's Network events, for
// the wait until the page is still. Requests that stay open by design are
// left out: EventSource streams and WebSockets (which send no request
// event), and XHR or fetch requests open for longer than kLongPollMs, taken
// for long polls.
class OpenRequests {
public:
    static constexpr int kLongPollMs = 1000;

    OpenRequests();

    // Takes the page's Network events; every other event is ignored.
    void OnPageEvent(const QString& method, const QJsonObject& params);

    // Whether no counted request is open and none started or ended for quietMs.
    bool QuietFor(int quietMs) const;

private:
    struct Open {
        qint64 since = 0;
        bool mayStayOpen = false;
    };
    QElapsedTimer clock_;
    QHash<QString, Open> open_;
    qint64 lastChange_ = 0;
};
