// The WebSocket frame reader of the remote engine's connection: whatever
// the server sends, in whatever slices it arrives, the reader gives the same
// messages or the same refusal, and never holds a message over its limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "browser/devtools/websocket_frames.h"

namespace {

constexpr quint64 kLimit = 4096;

struct Outcome {
    std::vector<websocket::Received> received;
    QString failure;
};

Outcome Read(const char* bytes, qsizetype size, qsizetype slice)
{
    websocket::FrameReader reader(kLimit);
    Outcome outcome;
    for (qsizetype at = 0; at < size && outcome.failure.isEmpty(); at += slice) {
        outcome.failure = reader.Feed(bytes + at, std::min(slice, size - at), outcome.received);
        if (quint64(reader.Holding()) > kLimit)
            std::abort();
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the slices; the rest is what the server sent.
    const qsizetype slice = qsizetype(data[0] % 16) + 1;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    const Outcome whole = Read(bytes, length, length > 0 ? length : 1);
    const Outcome sliced = Read(bytes, length, slice);
    if (whole.failure != sliced.failure || whole.received.size() != sliced.received.size())
        std::abort();
    for (std::size_t i = 0; i < whole.received.size(); ++i) {
        if (whole.received[i].opcode != sliced.received[i].opcode
            || whole.received[i].payload != sliced.received[i].payload
            || quint64(whole.received[i].payload.size()) > kLimit)
            std::abort();
    }
    return 0;
}
