// Times the thumbnail's half-tone stretch and the full crop on a page of
// 1920 x 20000 pixels, and ImageMagick's box-filter resize and crop of the
// same picture in the same run.
//   scripts/build.sh release && build/release/bench/halftone_bench

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/page_bitmap.h"
#include "output/crop.h"
#include "output/halftone.h"
#include "output/thumb_size.h"

namespace {

// One generated page feeds both sides of the comparison: our functions take it from memory,
// convert reads it as a PPM file from a temporary folder. Each figure is the fastest of several
// runs. Our times are printed before the folder is prepared, so they appear even when
// ImageMagick's part cannot run. A plain read by convert is timed first, because the resize and
// crop figures are what remains after subtracting it.
constexpr int kWidth = 1920;
constexpr int kHeight = 20000;
constexpr int kThumbWidth = 200;
constexpr int kCropHeight = 10000;
constexpr int kRuns = 5;

QImage MakePage()
{
    QImage page(kWidth, kHeight, kPageBitmapFormat);
    // The fixed seed makes the same picture in every run, so figures from different runs can be
    // compared.
    quint32 noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<quint16*>(page.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // Packs 5-6-5 pixels: red climbs from 0 to 30 across the row, green steps every 7 rows
            // and starts again after 448, and blue takes the top five bits of the noise. Row 14 at
            // x = 960 has red 15 and green 2.
            row[x] = quint16(((x * 31 / kWidth) << 11) | (((y / 7) % 64) << 5) | ((noise >> 27) & 0x1F));
        }
    }
    return page;
}

// Takes the minimum because other load on the machine can only lengthen a run. It needs at least
// one run, as an empty list has no minimum to read.
template <typename Work>
double BestMillis(Work work, int runs = kRuns)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return *std::min_element(times.begin(), times.end());
}

// Debian's ImageMagick refuses pictures over 16000 rows; a policy of our own
// lifts that for this run only.
bool WritePolicy(const QString& folder)
{
    QFile policy(folder + QStringLiteral("/policy.xml"));
    if (!policy.open(QIODevice::WriteOnly))
        return false;
    policy.write("<policymap>\n"
                 "  <policy domain=\"resource\" name=\"width\" value=\"100KP\"/>\n"
                 "  <policy domain=\"resource\" name=\"height\" value=\"100KP\"/>\n"
                 "  <policy domain=\"resource\" name=\"area\" value=\"2GP\"/>\n"
                 "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
                 "</policymap>\n");
    return true;
}

// Times the whole process, its start included, three times instead of kRuns. The environment is a
// copy, so the policy folder reaches convert alone.
double ConvertMillis(const QString& policyFolder, const QStringList& arguments)
{
    return BestMillis(
        [&] {
            QProcess convert;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), policyFolder);
            convert.setProcessEnvironment(environment);
            convert.start(QStringLiteral("convert"), arguments);
            if (!convert.waitForFinished(300000) || convert.exitCode() != 0)
                std::fprintf(stderr, "convert failed: %s\n", convert.readAllStandardError().constData());
        },
        3);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QImage page = MakePage();
    const ThumbSize size = ComputeThumbSize(0, kThumbWidth, 0, 0, kWidth, kHeight);

    const double ours = BestMillis([&] {
        // The thumbnail is allocated inside the timed work, so its cost counts as ours.
        QImage thumb(int(size.Width), int(size.Height), kThumbBitmapFormat);
        HalftoneStretch(page, thumb);
    });
    const double oursCrop = BestMillis([&] {
        // Cropping a fresh copy leaves the page at its full height for the next run.
        QImage copy = page;
        CropToHeight(copy, kCropHeight);
    });
    std::printf("page %d x %d (16 bits), thumbnail %lld x %lld, best of %d\n", kWidth, kHeight,
                static_cast<long long>(size.Width), static_cast<long long>(size.Height), kRuns);
    std::printf("  ours: half-tone stretch %8.1f ms   crop to %d rows %8.1f ms\n", ours, kCropHeight, oursCrop);

    // The folder is deleted with this object, so it must live until the last convert run has
    // ended.
    QTemporaryDir dir;
    const QString ppm = dir.filePath(QStringLiteral("page.ppm"));
    if (!WritePolicy(dir.path()) || !page.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM")) {
        std::printf("  ImageMagick: could not prepare its input\n");
        return 0;
    }
    // convert's own reading is timed apart and taken off.
    const double read = ConvertMillis(dir.path(), {ppm, QStringLiteral("null:")});
    // With only a width given, as in "200x", convert keeps the proportions. Writing to "null:"
    // discards the result, so no encoding is timed.
    const double resize = ConvertMillis(dir.path(), {ppm, QStringLiteral("-filter"), QStringLiteral("Box"),
                                                     QStringLiteral("-resize"), QStringLiteral("%1x").arg(kThumbWidth),
                                                     QStringLiteral("null:")})
                          - read;
    // The geometry becomes "1920x10000+0+0", the top 10000 rows.
    const double crop = ConvertMillis(dir.path(), {ppm, QStringLiteral("-crop"),
                                                   QStringLiteral("%1x%2+0+0").arg(kWidth).arg(kCropHeight),
                                                   QStringLiteral("null:")})
                        - read;
    std::printf("  ImageMagick (reading %.1f ms taken off): box resize %8.1f ms   crop %8.1f ms\n", read, resize, crop);
    // A ratio above 1 means our code was faster.
    std::printf("  ratio ImageMagick / ours: resize %.1f   crop %.1f\n", resize / ours, crop / oursCrop);
    return 0;
}
