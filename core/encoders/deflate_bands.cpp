#include "encoders/deflate_bands.h"

#include "base/adler32.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#include <zlib.h>

#include "base/adler32.h"
#include "base/capture_error.h"

namespace {

// Deflate looks back at most this far, so this much of the rows before a
// band primes its stream.
constexpr std::size_t kWindow = 32768;
constexpr int kMaxThreads = 8;

struct Band {
    int first = 0;
    int count = 0;
    bool last = false;
    // Written by the thread that compresses the band, read once done is set.
    std::unique_ptr<std::uint8_t[]> out;
    std::size_t outSize = 0;
    std::size_t inSize = 0;
    uLong adler = 0;
    bool failed = false;
    bool done = false;
};

using Fill = std::function<void(int, int, std::uint8_t*)>;

class ZStream {
public:
    explicit ZStream(int level) { ok_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~ZStream()
    {
        if (ok_)
            deflateEnd(&z_);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    bool ok() const { return ok_; }
    z_stream& operator*() { return z_; }

private:
    z_stream z_{};
    bool ok_ = false;
};

// Compresses one band; false when zlib fails or memory runs out.
bool Compress(const RowBands& bands, const Fill& fill, Band& band)
{
    const int windowRows = static_cast<int>((kWindow + bands.rowBytes - 1) / bands.rowBytes);
    const int primeRows = std::min(band.first, windowRows);
    const std::size_t prefix = static_cast<std::size_t>(primeRows) * bands.rowBytes;
    band.inSize = static_cast<std::size_t>(band.count) * bands.rowBytes;
    std::unique_ptr<std::uint8_t[]> in(new (std::nothrow) std::uint8_t[prefix + band.inSize]);
    if (!in)
        return false;
    fill(band.first - primeRows, primeRows + band.count, in.get());
    band.adler = Adler32(1, in.get() + prefix, band.inSize);

    ZStream stream(bands.level);
    if (!stream.ok())
        return false;
    z_stream& z = *stream;
    if (prefix != 0) {
        const std::size_t dictionary = std::min(prefix, kWindow);
        if (deflateSetDictionary(&z, in.get() + prefix - dictionary, static_cast<uInt>(dictionary)) != Z_OK)
            return false;
    }
    std::size_t capacity = deflateBound(&z, static_cast<uLong>(band.inSize)) + 16;
    band.out.reset(new (std::nothrow) std::uint8_t[capacity]);
    if (!band.out)
        return false;
    z.next_in = in.get() + prefix;
    z.avail_in = static_cast<uInt>(band.inSize);
    z.next_out = band.out.get();
    z.avail_out = static_cast<uInt>(capacity);
    const int flush = band.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        if (flush == Z_FINISH ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
            break;
        if (z.avail_out == 0) {
            // The bound holds for zlib's own blocks; the flush's marker may
            // still need a few bytes more.
            const std::size_t used = capacity;
            capacity *= 2;
            std::unique_ptr<std::uint8_t[]> wider(new (std::nothrow) std::uint8_t[capacity]);
            if (!wider)
                return false;
            std::memcpy(wider.get(), band.out.get(), used);
            band.out = std::move(wider);
            z.next_out = band.out.get() + used;
            z.avail_out = static_cast<uInt>(capacity - used);
        }
    }
    band.outSize = capacity - z.avail_out;
    return true;
}

// Threads that compress the bands given them, in the order given. A band
// compressed while its rows are still being drawn goes to a thread of the
// lowest priority, so that it runs only on what the drawing leaves of the
// cores; the others run at the process's own priority, the encode being all
// that is left then. (A thread may lower its priority, but only a privileged
// one may raise it again: hence a thread of its own.) Dropped, the pool
// forgets the bands not yet started and waits for those being compressed.
class Pool {
public:
    Pool(int threads, const RowBands& bands, const Fill& fill) : bands_(bands), fill_(fill)
    {
        threads_.reserve(static_cast<std::size_t>(threads) + 1);
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { Run(queue_); });
    }
    ~Pool()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
            idleQueue_.clear();
        }
        work_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // idle: the band's rows are drawn meanwhile.
    void Submit(Band& band, bool idle)
    {
        {
            const std::lock_guard lock(mutex_);
            (idle ? idleQueue_ : queue_).push_back(&band);
        }
        if (idle && !idleStarted_) {
            idleStarted_ = true;
            threads_.emplace_back([this] {
                LowerToIdle();
                Run(idleQueue_);
            });
        }
        work_.notify_all();
    }
    bool IsDone(const Band& band)
    {
        const std::lock_guard lock(mutex_);
        return band.done;
    }
    // Returns once band is compressed; a band is a few milliseconds of work.
    void Wait(const Band& band)
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return band.done; });
    }

private:
    static void LowerToIdle()
    {
        // Only a hint: where the system refuses, the band is compressed at
        // the usual priority.
        const sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
    }

    void Run(std::deque<Band*>& queue)
    {
        for (;;) {
            Band* band = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return stopping_ || !queue.empty(); });
                if (queue.empty())
                    return;
                band = queue.front();
                queue.pop_front();
            }
            const bool ok = Compress(bands_, fill_, *band);
            {
                const std::lock_guard lock(mutex_);
                band->failed = !ok;
                band->done = true;
            }
            done_.notify_all();
        }
    }

    const RowBands& bands_;
    const Fill& fill_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Band*> queue_;
    std::deque<Band*> idleQueue_;
    bool stopping_ = false;
    // Only the caller's thread starts threads.
    bool idleStarted_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

void PutZlibHeader(int level, std::uint8_t out[2])
{
    // Deflate with a 32 KiB window; the level's class as zlib writes it.
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelClass << 6);
    header += 31 - header % 31;
    out[0] = static_cast<std::uint8_t>(header >> 8);
    out[1] = static_cast<std::uint8_t>(header);
}

int DeflateThreads()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&cores), 1, kMaxThreads);
}

void DeflateRowBands(const RowBands& bands, const Fill& fill, const std::function<bool(int)>& ready,
                     const std::function<void(const std::uint8_t*, std::size_t)>& put)
{
    std::uint8_t header[2];
    PutZlibHeader(bands.level, header);
    put(header, sizeof header);

    const int bandCount = (bands.rows + bands.bandRows - 1) / bands.bandRows;
    const int threads = std::clamp(std::min(bands.threads, bandCount), 1, kMaxThreads);
    const std::size_t inFlightLimit = static_cast<std::size_t>(threads) + 2;
    // Declared before the pool: its threads hold bands until it is gone.
    std::deque<Band> inFlight;
    Pool pool(threads, bands, fill);
    uLong adler = adler32_z(0, nullptr, 0);
    const auto writeFront = [&] {
        Band& band = inFlight.front();
        pool.Wait(band);
        if (band.failed)
            throw CaptureError(QStringLiteral("Cannot compress the picture: out of memory"));
        put(band.out.get(), band.outSize);
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.inSize));
        inFlight.pop_front();
    };
    bool rowsToCome = false;
    for (int first = 0; first < bands.rows; first += bands.bandRows) {
        const std::size_t limit = rowsToCome ? 1 : inFlightLimit;
        while (!inFlight.empty() && (inFlight.size() >= limit || pool.IsDone(inFlight.front())))
            writeFront();
        const int count = std::min(bands.bandRows, bands.rows - first);
        rowsToCome = ready(first + count);
        Band& band = inFlight.emplace_back();
        band.first = first;
        band.count = count;
        band.last = first + count == bands.rows;
        pool.Submit(band, rowsToCome);
    }
    while (!inFlight.empty())
        writeFront();
    const std::uint8_t trailer[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                     static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    put(trailer, sizeof trailer);
}
