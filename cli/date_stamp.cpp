/*
 * Paints one line of date and time onto a bitmap, centred across its width, at the height
 * DateStampTop works out from the measured font.
 */
#include "date_stamp.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include "frontend/text_font.h"

// With height 600 and textHeight 20 the top edge is 290 for position 1, 40 for 2 and 560 for any
// other value.
int DateStampTop(int position, int height, int textHeight)
{
    switch (position) {
    case 1:
        return height / 2 - textHeight / 2;
    case 2:
        return 2 * textHeight;
    default:
        return height - 2 * textHeight;
    }
}

void DrawDateStamp(PageBitmap& bitmap, const TCaptureJob& job, const QDateTime& now, int logicalDpiY)
{
    if (bitmap.isNull())
        return;
    const QFont font = MsSansSerifFont(job.MessageFontSize, logicalDpiY, QFont::Bold);
    const QFontMetrics metrics(font);
    const QString text = QLocale::system().toString(now, job.StampFormat);
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    const int x = bitmap.width() / 2 - tw / 2;
    const int y = DateStampTop(job.StampPosition, bitmap.height(), th);

    QPainter painter(&bitmap);
    painter.setFont(font);
    painter.setPen(ColorFromBgr(job.MessageFontColor));
    painter.setBackgroundMode(Qt::TransparentMode);
    // drawText expects the baseline, so the ascent is added to the top edge.
    painter.drawText(x, y + metrics.ascent(), text);
}
