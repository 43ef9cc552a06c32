/*
 * Tracks a page's requests in flight: OnPageEvent keeps the table and the time of the last change,
 * and QuietFor judges both. All times come from one clock started in the constructor, so before
 * the first request the quiet time counts from there.
 */
#include "browser/prepare/open_requests.h"

OpenRequests::OpenRequests()
{
    clock_.start();
}

void OpenRequests::OnPageEvent(const QString& method, const QJsonObject& params)
{
    if (!method.startsWith(QLatin1String("Network.")))
        return;
    const QString id = params.value("requestId").toString();
    if (method == QLatin1String("Network.requestWillBeSent")) {
        const QString type = params.value("type").toString();
        if (type == QLatin1String("EventSource") || type == QLatin1String("WebSocket")) {
            open_.remove(id);
            return;
        }
        // A redirect's next hop keeps the request's id and its start.
        if (!open_.contains(id))
            open_.insert(id, Open{clock_.elapsed(), type == QLatin1String("XHR") || type == QLatin1String("Fetch")});
        lastChange_ = clock_.elapsed();
    } else if (method == QLatin1String("Network.loadingFinished") || method == QLatin1String("Network.loadingFailed")) {
        // The end of a request that was never counted, such as a stream, must not restart the
        // quiet time.
        if (open_.remove(id) > 0)
            lastChange_ = clock_.elapsed();
    }
}

bool OpenRequests::QuietFor(int quietMs) const
{
    const qint64 now = clock_.elapsed();
    // With quietMs 500, a fetch opened at 2000 blocks until 3000; by then the last change is 1000
    // old, so the page counts as quiet at once.
    for (const Open& open : open_)
        if (!open.mayStayOpen || now - open.since < kLongPollMs)
            return false;
    return now - lastChange_ >= quietMs;
}
