// "/tc": the page kept at 8 bits a channel from the engine's picture to the
// files, where the 5-6-5 page bands every gradient; and without it, the files
// exactly as the 5-6-5 page makes them.

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <set>
#include <tuple>

#include "cli/e2e/pixcli_run.h"
#include "encoders/bmp_encoder.h"
#include "encoders/png_encoder.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/picture_compare.h"
#include "support/pictures.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kStripHeight = 40;

// Four strips of smooth gradients from black across the whole width: to
// white, to red, to green, to blue.
const QByteArray kGradientsPage = R"html(<!doctype html><html><head><style>
html, body { margin: 0; background: #ffffff; }
div { width: 1280px; height: 40px; }
</style></head><body>
<div style="background: linear-gradient(to right, #000000, #ffffff)"></div>
<div style="background: linear-gradient(to right, #000000, #ff0000)"></div>
<div style="background: linear-gradient(to right, #000000, #00ff00)"></div>
<div style="background: linear-gradient(to right, #000000, #0000ff)"></div>
</body></html>)html";

struct Strip {
    const char* name;
    int channel;  // 0 red, 1 green, 2 blue; -1 all three (grey)
};
const Strip kStrips[] = {{"black to white", -1}, {"black to red", 0}, {"black to green", 1}, {"black to blue", 2}};

// The distinct levels along the middle row of each strip: of its channel, or
// of whole colours for the grey strip.
std::vector<int> LevelsPerStrip(const QImage& picture)
{
    std::vector<int> levels;
    for (int s = 0; s < 4; ++s) {
        const int y = s * kStripHeight + kStripHeight / 2;
        std::set<std::tuple<int, int, int>> seen;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            seen.insert(kStrips[s].channel < 0 ? std::tuple(c[0], c[1], c[2])
                                               : std::tuple(c[kStrips[s].channel], 0, 0));
        }
        levels.push_back(int(seen.size()));
    }
    return levels;
}

// The bits per pixel of a Windows bitmap's header.
int BitsPerPixel(const QByteArray& bmp)
{
    return qFromLittleEndian<quint16>(bmp.constData() + 28);
}

class PixcliTrueColour : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/gradients.html"), kGradientsPage);
    }

    PixcliOutcome Capture(const QString& file, bool trueColour)
    {
        QStringList arguments{QStringLiteral("/u=") + server_.Url(QStringLiteral("/gradients.html")),
                              QStringLiteral("/i=") + file, QStringLiteral("/iw=%1").arg(kWidth),
                              QStringLiteral("/ih=%1").arg(4 * kStripHeight)};
        if (trueColour)
            arguments << QStringLiteral("/tc");
        return Run(arguments);
    }
};

TEST_F(PixcliTrueColour, GradientsKeepEveryLevelWithTcAndFilesStayAsTheyWereWithout)
{
    const QString files[2][2] = {{Out(QStringLiteral("banded.png")), Out(QStringLiteral("banded.bmp"))},
                                 {Out(QStringLiteral("smooth.png")), Out(QStringLiteral("smooth.bmp"))}};
    for (const bool trueColour : {false, true}) {
        for (const QString& file : files[trueColour]) {
            const PixcliOutcome run = Capture(file, trueColour);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(run.out, QString());
            EXPECT_EQ(run.err, QString());
        }
    }

    // With "/tc": at least 200 levels in every strip, read back from PNG and
    // from BMP, a 24-bit bitmap.
    for (const QString& file : files[1]) {
        SCOPED_TRACE(file.toStdString());
        const QImage picture = DecodeIndependently(file);
        ASSERT_EQ(picture.size(), QSize(kWidth, 4 * kStripHeight));
        const std::vector<int> levels = LevelsPerStrip(picture);
        for (int s = 0; s < 4; ++s)
            EXPECT_GE(levels[s], 200) << kStrips[s].name;
    }
    const QByteArray bmp = ReadAll(files[1][1]);
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(BitsPerPixel(bmp), 24) << "bits per pixel";
    EXPECT_EQ(qFromLittleEndian<quint32>(bmp.constData() + 30), 0u) << "compression";

    // Without it: the 5-6-5 page, banded (at most 64 levels a strip), and
    // its files byte for byte what the 5-6-5 cut of the very same engine
    // picture gives.
    const QImage engine = DecodeIndependently(files[1][0]);
    const QImage banded = DecodeIndependently(files[0][0]);
    ASSERT_FALSE(banded.isNull());
    for (const int levels : LevelsPerStrip(banded))
        EXPECT_LE(levels, 64);
    const QImage page = Cut565(engine);
    EXPECT_TRUE(ReadAll(files[0][0]) == EncodePng(page)) << "the PNG changed";
    EXPECT_TRUE(ReadAll(files[0][1]) == EncodeBmp(page)) << "the BMP changed";
}

TEST_F(PixcliTrueColour, MessageImageIsDrawnInTrueColourToo)
{
    const QString file = Out(QStringLiteral("error.bmp"));
    const QString url = server_.Url(QStringLiteral("/gone.html"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + url, QStringLiteral("/i=") + file, QStringLiteral("/tc")});
    EXPECT_EQ(run.exitCode, 1);
    const QByteArray bmp = ReadAll(file);
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(BitsPerPixel(bmp), 24) << "bits per pixel";
    EXPECT_SAME_PIXELS(DecodeIndependently(file),
                       ExpectedMessageImage(
                           QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: 404.").arg(url)),
                       0);
}

}  // namespace
