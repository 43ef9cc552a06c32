#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// One zlib stream (RFC 1950) of many rows, compressed in bands of rows on a
// pool of threads, as pigz does: each band is a raw deflate stream primed
// with the last 32 KiB of the rows before it and ended with a sync flush
// (the last band with a finish), so the bands join into one stream; their
// checksums are joined with adler32_combine. The bytes depend only on the
// rows, the band size and the level, never on the number of threads.
struct RowBands {
    int rows = 0;
    std::size_t rowBytes = 0;
    int bandRows = 0;
    int level = 0;
    // Threads that compress (1 to 8); bands in memory at once are at most
    // threads + 2.
    int threads = 1;
};

// The zlib header of a stream at level, without a preset dictionary.
void PutZlibHeader(int level, std::uint8_t out[2]);

// Makes the stream. fill(first, count, out) writes rows first .. first +
// count - 1 into out; it runs on the pool's threads, for rows whose band
// ready(lastRow) has been called for, and must not raise. ready runs on the
// caller's thread before each band (it may wait for the rows, or raise to
// give up) and returns true while later rows are still being made: the
// bands are then compressed one at a time, leaving the other cores to what
// makes the rows, and on every thread once all rows are there. put gets the
// stream's bytes on the caller's thread, in order. Raises CaptureError
// when zlib fails; whatever ready or put raise passes through, once every
// thread has stopped.
void DeflateRowBands(const RowBands& bands, const std::function<void(int, int, std::uint8_t*)>& fill,
                     const std::function<bool(int)>& ready,
                     const std::function<void(const std::uint8_t*, std::size_t)>& put);

// The threads a deflate of bands may use here: the cores this process may
// run on, at most 8.
int DeflateThreads();
