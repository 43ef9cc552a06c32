#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Where an encoder puts its bytes, in file order, as it makes them: a file
// being written, or bytes kept in memory. Write raises CaptureError when the
// bytes cannot be taken (StoppedError when a stop was requested).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
};

// Keeps every byte in a QByteArray.
class ByteArraySink final : public ByteSink {
public:
    void Write(const std::uint8_t* data, std::size_t size) override
    {
        bytes_.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray Take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};
