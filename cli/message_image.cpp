/*
 * Draws a text message as a picture and puts it in place of the page bitmap. MessageImageFontSize
 * finds the point size, and PaintMessageImage uses it to centre the text. The new picture is moved
 * into the bitmap at the very end, so a throw for lack of memory leaves the old bitmap as it was.
 */
#include "message_image.h"

#include <QFontMetrics>
#include <QPainter>

#include "base/capture_error.h"
#include "base/memory_room.h"
#include "frontend/text_font.h"

namespace {

constexpr int kLargestPoints = 72;
constexpr int kPointStep = 5;
constexpr int kSmallestPoints = 2;

}  // namespace

int MessageImageFontSize(const QString& text, const QSize& screen, int logicalDpiY)
{
    for (int points = kLargestPoints; points >= kSmallestPoints; points -= kPointStep) {
        const QFontMetrics metrics(MsSansSerifFont(points, logicalDpiY, QFont::Bold));
        if (metrics.horizontalAdvance(text) < screen.width() && metrics.height() < screen.height())
            return points;
    }
    // Nothing fits: the smallest size, centred and cut off at the edges.
    return kSmallestPoints;
}

void PaintMessageImage(PageBitmap& bitmap, const QString& text, const QSize& screen, int logicalDpiY, int backColor,
                       int fontColor, QImage::Format formatWithoutPage)
{
    const QImage::Format format = bitmap.format() == QImage::Format_Invalid ? formatWithoutPage : bitmap.format();
    const auto notEnoughMemory = [&] {
        return CaptureError(QStringLiteral("Not enough memory to create a message image of %1 x %2 pixels")
                                .arg(screen.width())
                                .arg(screen.height()));
    };
    // Whole bytes a pixel: a 16-bit format gives 2. Testing before the allocation refuses a huge
    // size early; isNull below catches an allocation that fails all the same.
    if (!PictureFitsInMemory(screen.width(), screen.height(), QImage::toPixelFormat(format).bitsPerPixel() / 8))
        throw notEnoughMemory();
    QImage picture(screen, format);
    if (picture.isNull())
        throw notEnoughMemory();
    picture.fill(ColorFromBgr(backColor));

    const QFont font = MsSansSerifFont(MessageImageFontSize(text, screen, logicalDpiY), logicalDpiY, QFont::Bold);
    const QFontMetrics metrics(font);
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    // Text wider than the screen gives a negative start: width 100 and text 140 give 50 - 70 =
    // -20, so both ends are cut alike.
    const int x = screen.width() / 2 - tw / 2;
    const int y = screen.height() / 2 - th / 2;
    {
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(ColorFromBgr(fontColor));
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(ColorFromBgr(backColor));
        // drawText takes the baseline, not the top, hence the ascent.
        painter.drawText(x, y + metrics.ascent(), text);
    }
    bitmap = std::move(picture);
}
