// A page of several tiles whose file is written while its tiles arrive
// (PNG, JPEG, GIF): each file is byte for byte the file of the finished
// page, which a BMP, written only once the page is complete, shows.

#include <gtest/gtest.h>

#include "cli/e2e/pixcli_run.h"
#include "encoders/gif_encoder.h"
#include "encoders/jpeg_encoder.h"
#include "encoders/png_encoder.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/pictures.h"

namespace {

// Three tiles of the engine's drawing at the screen's width.
constexpr int kPageHeight = 9000;

// The page the BMP holds, in the page bitmap's own format: a 5-6-5 page
// widened to 8 bits a channel cuts back to itself.
QImage PageOfBitmapFile(const QString& bmp, bool trueColour)
{
    const QImage rgb = DecodeIndependently(bmp);
    return trueColour ? rgb.convertToFormat(QImage::Format_RGB888) : Cut565(rgb);
}

TEST_F(PixcliEndToEnd, FilesWrittenWhileThePageIsDrawnEqualTheFinishedPagesFiles)
{
    const QString url = server_.Url(ServeTallPage(server_, kPageHeight));
    for (const bool trueColour : {false, true}) {
        SCOPED_TRACE(trueColour ? "/tc" : "5-6-5");
        const auto capture = [&](const QString& name) {
            QStringList arguments{QStringLiteral("/u=") + url, QStringLiteral("/i=") + Out(name)};
            if (trueColour)
                arguments << QStringLiteral("/tc");
            const PixcliOutcome run = Run(arguments);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(run.err, QString());
        };
        capture(QStringLiteral("page.bmp"));
        const QImage page = PageOfBitmapFile(Out(QStringLiteral("page.bmp")), trueColour);
        ASSERT_EQ(page.height(), kPageHeight);
        const struct {
            const char* name;
            QByteArray (*encode)(const QImage&);
        } files[] = {{"page.png", EncodePng}, {"page.jpg", EncodeJpeg}, {"page.gif", EncodeGif}};
        for (const auto& file : files) {
            SCOPED_TRACE(file.name);
            capture(QLatin1String(file.name));
            EXPECT_TRUE(ReadAll(Out(QLatin1String(file.name))) == file.encode(page)) << "the file differs";
        }
        EXPECT_EQ(OutFiles(), (QStringList{"page.bmp", "page.gif", "page.jpg", "page.png"}))
            << "a temporary file was left";
        for (const QString& name : OutFiles())
            QFile::remove(Out(name));
    }
}

}  // namespace
