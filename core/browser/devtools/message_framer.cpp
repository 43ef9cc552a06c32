#include "browser/devtools/message_framer.h"

#include <utility>

bool MessageFramer::Append(const char* data, qsizetype size, const Deliver& deliver)
{
    const qsizetype scanFrom = buffer_.size();
    buffer_.append(data, size);
    if (delivering_)
        return true;
    delivering_ = true;
    qsizetype start = 0;
    qsizetype end = buffer_.indexOf('\0', scanFrom);
    while (end >= 0) {
        QByteArray message;
        if (start == 0 && end == buffer_.size() - 1) {
            // The whole buffer is one message (the usual case for a large
            // one): hand it over rather than copy it.
            message = std::exchange(buffer_, QByteArray());
            message.chop(1);
        } else {
            message = buffer_.mid(start, end - start);
            start = end + 1;
        }
        if (!deliver(std::move(message)))
            return false;
        end = buffer_.indexOf('\0', start);
    }
    buffer_.remove(0, start);
    delivering_ = false;
    return true;
}
