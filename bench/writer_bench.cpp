// Encode speed of every image format for a page-sized picture.
//
//   writer_bench [--height=N] [--dump-rgb=FILE] [benchmark options]
//
// The picture is 1920 x N (10000 unless given) in the page's 5-6-5 format,
// drawn like a web page: white ground, text-like strokes, coloured bands and
// a photo-like gradient block. --dump-rgb writes the same picture as raw
// 8-bit RGB for other encoders to compare with (bench/compare_writers.sh).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <string>

#include "encoders/bmp_encoder.h"
#include "encoders/gif_encoder.h"
#include "encoders/jpeg_encoder.h"
#include "encoders/metafile_encoder.h"
#include "encoders/picture_pixels.h"
#include "encoders/png_encoder.h"

namespace {

// Draws one synthetic page and measures each encoder on it, or dumps it as raw RGB and runs no
// benchmark. The encoders and the dump share the picture that Page() builds on its first call, so
// this height must be set before then. For that reason main reads its own options first and hands
// what is left to the benchmark library.
int g_height = 10000;

// Repeats a pattern of 600 rows: a band of 60, fifteen text lines and a gradient block. What falls
// below the bottom edge is clipped: at 10000 rows the last pattern starts at 9600, so its
// gradient, due at 10030, is not drawn.
QImage PagePicture()
{
    QImage page(1920, g_height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog; 0123456789 (pixelpress bench)");
    for (int y = 0; y < g_height; y += 600) {
        painter.fillRect(0, y, 1920, 60, QColor(30, 60, 120));
        // The appended piece varies with the position, so neighbouring lines differ: at ty = 90 it
        // is 4 characters long, at 112 it is 5.
        for (int ty = y + 90; ty < y + 420; ty += 22)
            painter.drawText(240, ty, line + line.left((ty / 22) % 40));
        QLinearGradient gradient(0, y + 430, 1920, y + 590);
        gradient.setColorAt(0, QColor(200, 80, 40));
        gradient.setColorAt(1, QColor(40, 160, 220));
        painter.fillRect(240, y + 430, 900, 160, gradient);
    }
    // Painting has to be finished before the image is read for the conversion.
    painter.end();
    return page.convertToFormat(QImage::Format_RGB16);
}

// Built once and kept for the life of the process. Drawing text needs the QGuiApplication, so the
// first call must come after main has created it.
const QImage& Page()
{
    static const QImage page = PagePicture();
    return page;
}

template <typename Encode>
void Run(benchmark::State& state, Encode encode)
{
    // Fetched before the loop, so drawing the page is not part of the measured time.
    const QImage& page = Page();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray out = encode(page);
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    const double megapixels = double(page.width()) * page.height() / 1e6;
    // The library divides a rate counter by the elapsed time: 10 iterations over 19.2 megapixels
    // in 2 seconds give 96 MP/s.
    state.counters["MP/s"] = benchmark::Counter(megapixels * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}

void Bmp(benchmark::State& s)
{
    Run(s, [](const QImage& p) { return EncodeBmp(p); });
}
void Jpeg(benchmark::State& s)
{
    Run(s, [](const QImage& p) { return EncodeJpeg(p); });
}
void Png(benchmark::State& s)
{
    Run(s, [](const QImage& p) { return EncodePng(p); });
}
void Gif(benchmark::State& s)
{
    Run(s, [](const QImage& p) { return EncodeGif(p); });
}
void Wmf(benchmark::State& s)
{
    Run(s, [](const QImage& p) { return EncodeWmf(p, TReferenceDisplay{}); });
}
void Emf(benchmark::State& s)
{
    Run(s, [](const QImage& p) { return EncodeEmf(p, TReferenceDisplay{}); });
}

// Real time makes the wall clock count, both for the time shown and for the MP/s rate, so work an
// encoder did on other threads would be included.
BENCHMARK(Bmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(Png)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(Gif)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(Wmf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(Emf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Writes the rows from top to bottom without header or padding, 5760 bytes each, so a reader must
// be told the size. A short write ends the dump with false.
bool DumpRgb(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QImage& page = Page();
    std::string row(static_cast<std::size_t>(page.width()) * 3, '\0');
    for (int y = 0; y < page.height(); ++y) {
        RowToRgb888(page, y, reinterpret_cast<std::uint8_t*>(row.data()));
        if (file.write(row.data(), qint64(row.size())) != qint64(row.size()))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable while the application object is constructed, so it must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString dump;
    // Arguments not used here move down over the ones that are, starting after the program name.
    // With "--height=500 --benchmark_filter=Png", the filter lands in argv[1] and argc becomes 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--height=", 9) == 0)
            g_height = std::stoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--dump-rgb=", 11) == 0)
            dump = QString::fromLocal8Bit(argv[i] + 11);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Checked after the loop, so a height given behind --dump-rgb still applies to the dump.
    if (!dump.isEmpty())
        return DumpRgb(dump) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
