// Where the time of a list's page goes: the pages given, one after another
// on one engine (each in the fresh page the engine keeps ready, as a list
// runs them), each captured whole and written as a PNG file.
//
//   pix_page_split FOLDER URL...
//
// Prints one line per page and then the mean per page, in milliseconds:
// load (navigation, measuring and preparing the page, until its drawing
// starts), engine (the drawing's time while this process waits for the
// engine's tiles), decode (putting the tiles into the page bitmap, while the
// engine draws the next one) and encode (writing the PNG file into FOLDER;
// in a run it overlaps the drawing).

#include "browser/page/tiled_draw.h"
#include "browser/web_browser.h"
#include "output/image_writer.h"
#include "render/page_renderer.h"
#include "render/renderer_front_end.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

class BenchFrontEnd : public TRendererFrontEnd {
public:
    void PictureReady(TPictureHandOver) override { QGuiApplication::exit(0); }
    void CaptureFailed(const TCaptureFailure& failure) override
    {
        std::fprintf(stderr, "capture failed: %s %s\n", qPrintable(failure.Url), qPrintable(failure.Text));
        QGuiApplication::exit(1);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: pix_page_split FOLDER URL...\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    TWebBrowserActiveX browser;
    BenchFrontEnd front;
    double sums[4] = {};
    int pages = 0;
    for (int i = 2; i < argc; ++i) {
        TCaptureJob job;
        job.Address = QString::fromLocal8Bit(argv[i]);
        PageBitmap pageBitmap;
        PageRenderer renderer(browser, pageBitmap, front, TRenderRules{51, false});
        const qint64 drawingBefore = TiledDraw::DrawingMilliseconds();
        const qint64 placingBefore = TiledDraw::PlacingMilliseconds();
        QElapsedTimer clock;
        clock.start();
        renderer.Start(job);
        if (app.exec() != 0)
            return 1;
        const qint64 capture = clock.elapsed();
        const qint64 drawing = TiledDraw::DrawingMilliseconds() - drawingBefore;
        const qint64 decode = TiledDraw::PlacingMilliseconds() - placingBefore;
        const qint64 engine = drawing - decode;
        clock.start();
        if (const Result<void> written = WriteImageFile(pageBitmap,
                                                        folder.filePath(QStringLiteral("page%1.png").arg(i - 1)),
                                                        PictureRole::FullImage);
            !written) {
            std::fprintf(stderr, "%s\n", qPrintable(written.FailureText()));
            return 1;
        }
        const qint64 encode = clock.elapsed();
        const qint64 load = capture - drawing;
        std::printf("page %d %dx%d load %lld engine %lld decode %lld encode %lld\n", i - 1, pageBitmap.width(),
                    pageBitmap.height(), static_cast<long long>(load), static_cast<long long>(engine),
                    static_cast<long long>(decode), static_cast<long long>(encode));
        const qint64 parts[4] = {load, engine, decode, encode};
        for (int p = 0; p < 4; ++p)
            sums[p] += double(parts[p]);
        ++pages;
    }
    std::printf("mean load %.0f engine %.0f decode %.0f encode %.0f\n", sums[0] / pages, sums[1] / pages,
                sums[2] / pages, sums[3] / pages);
    return 0;
}
