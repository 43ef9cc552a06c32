// Times one capture from start to a filled page bitmap, as Pixcli would run
// it, and reports the process's peak memory.
//
//   pix_render_bench URL WIDTH HEIGHT [tc]   custom size (0 0: the full page);
//                                            tc: the true-colour page (/tc)
//
// Prints: "<milliseconds> ms <width>x<height> peak <MB> MB engine <milliseconds> ms
// ready <milliseconds> ms": the time spent waiting for the engine's tiles (its
// share), and the time until the engine, started with the capture, had a page
// ready to open the address.

#include "browser/page/tiled_draw.h"
#include "browser/web_browser.h"
#include "render/page_renderer.h"
#include "render/renderer_front_end.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

namespace {

class BenchFrontEnd : public TRendererFrontEnd {
public:
    void PictureReady(TPictureHandOver) override { QGuiApplication::exit(0); }
    void CaptureFailed(const TCaptureFailure& failure) override
    {
        const QString text = failure.Kind == TFailureKind::Navigation
                                 ? QStringLiteral("%1 %2").arg(failure.Url).arg(failure.StatusCode)
                                 : failure.Text;
        std::fprintf(stderr, "capture failed: %s\n", qPrintable(text));
        QGuiApplication::exit(1);
    }
};

qint64 PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4 || (argc >= 5 && QByteArray(argv[4]) != "tc" && QByteArray(argv[4]) != "-")) {
        std::fprintf(stderr, "usage: pix_render_bench URL WIDTH HEIGHT [tc|- [ROW...]]\n");
        return 2;
    }
    TCaptureJob job;
    job.Address = QString::fromLocal8Bit(argv[1]);
    job.ImageWidth = QByteArray(argv[2]).toInt();
    job.ImageHeight = QByteArray(argv[3]).toInt();
    job.ImageOption = job.ImageWidth > 0 ? TCaptureJob::TImageOption::Custom : TCaptureJob::TImageOption::FullPage;
    job.TrueColor = argc >= 5 && QByteArray(argv[4]) == "tc";

    QElapsedTimer clock;
    clock.start();
    PageBitmap pageBitmap;
    TWebBrowserActiveX browser;
    BenchFrontEnd front;
    PageRenderer renderer(browser, pageBitmap, front, TRenderRules{51, false});
    qint64 ready = -1;
    QObject::connect(&browser, &TWebBrowserActiveX::StatusTextChange, [&](const QString& text) {
        if (ready < 0 && text.startsWith(QLatin1String("Opening page")))
            ready = clock.elapsed();
    });
    renderer.Start(job);
    const int result = app.exec();
    const qint64 elapsed = clock.elapsed();
    if (result != 0)
        return result;
    std::printf("%lld ms %dx%d peak %.1f MB engine %lld ms ready %lld ms scrolled %d\n",
                static_cast<long long>(elapsed), pageBitmap.width(), pageBitmap.height(),
                double(PeakMemoryKiB()) / 1024.0, static_cast<long long>(TiledDraw::EngineMilliseconds()),
                static_cast<long long>(ready), TiledDraw::LastScrolledTiles());
    // The engine's time per 1000 rows of the tiles that hold the rows asked
    // for, as "tile@ROW MS".
    for (int i = 5; i < argc; ++i) {
        const int row = QByteArray(argv[i]).toInt();
        for (const TiledDraw::TileTime& tile : TiledDraw::LastTileTimes())
            if (row >= tile.row && row < tile.row + tile.rows)
                std::printf("tile@%d %.1f ms per 1000 rows (%d rows, %lld ms)\n", row,
                            1000.0 * double(tile.ms) / tile.rows, tile.rows, static_cast<long long>(tile.ms));
    }
    return 0;
}
