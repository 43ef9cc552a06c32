/*
 * Builds input pictures for tests and the pixels expected from them. The generated ones are the
 * same in every run, since their random numbers start from fixed seeds. ExpectedRgb widens 16-bit
 * pixels to 8-bit channels and Cut565 goes the other way by dropping low bits, so a 5-6-5 picture
 * survives both unchanged.
 */
#include "support/pictures.h"

#include <QColor>

#include <cstdint>
#include <random>

QImage MakePage(int width, int height, const std::function<QRgb(int, int)>& colourAt)
{
    QImage page(width, height, QImage::Format_RGB16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, colourAt(x, y));
    return page;
}

QImage FPicture(QImage::Format format)
{
    static const char* const kRows[5] = {".FFFF.", ".F....", ".FFF..", ".F....", ".F...."};
    QImage picture(6, 5, format);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x)
            picture.setPixelColor(x, y, kRows[y][x] == 'F' ? QColor(255, 0, 0) : QColor(0, 0, 255));
    }
    // Widened from the 5-6-5 values 16, 33 and 1: 16 gives 128 + 4, 33 gives 132 + 2, and 1 gives
    // 8 + 0.
    picture.setPixelColor(5, 4, QColor(132, 134, 8));
    return picture;
}

QImage NoisePicture(int width, int height, QImage::Format format)
{
    std::mt19937 random(20240601);
    QImage rgb32(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rgb32.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return rgb32.convertToFormat(format);
}

QImage PageLikePicture(int width, int height, QImage::Format format)
{
    std::mt19937 random(20251219);
    QImage rgb32(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rgb32.scanLine(y));
        // Bands of 40 rows repeat every 160: white, flat colour, gradient, text. Row 130 is in
        // band 3, at its row 10.
        const int kind = (y / 40) % 4;
        for (int x = 0; x < width; ++x) {
            // White stays where no case applies. In a text band that is the first 7 of every 21
            // columns and the last 10 rows, like gaps between words and lines.
            std::uint32_t p = 0xFFFFFFFFu;
            if (kind == 1)
                p = 0xFF336699u;
            else if (kind == 2)
                p = 0xFF000000u | (std::uint32_t(x * 255 / width) << 16) | (std::uint32_t(y % 256) << 8) | 0x80u;
            else if (kind == 3 && (x / 7) % 3 != 0 && y % 40 < 30)
                p = (random() & 3) == 0 ? 0xFF202020u : 0xFFF0F0F0u;
            row[x] = p;
        }
    }
    return rgb32.convertToFormat(format);
}

QImage ExpectedRgb(const QImage& picture)
{
    QImage out(picture.size(), QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            int r, g, b;
            if (picture.format() == QImage::Format_RGB16) {
                const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y))[x];
                const int r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
                // Repeating the top bits maps the full range onto the full range: 31 becomes 248 +
                // 7 = 255, where a plain shift would stop at 248.
                r = (r5 << 3) | (r5 >> 2);
                g = (g6 << 2) | (g6 >> 4);
                b = (b5 << 3) | (b5 >> 2);
            } else {
                const QRgb p = picture.pixel(x, y);
                r = qRed(p), g = qGreen(p), b = qBlue(p);
            }
            out.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return out;
}

QImage Cut565(const QImage& rgb)
{
    QImage page(rgb.size(), QImage::Format_RGB16);
    for (int y = 0; y < rgb.height(); ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(page.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // Red goes to bits 11 to 15, green to 5 to 10, blue to 0 to 4: (132, 134, 8) becomes
            // 0x8000 + 0x0420 + 0x0001 = 0x8421.
            row[x] = std::uint16_t(((qRed(p) & 0xF8) << 8) | ((qGreen(p) & 0xFC) << 3) | (qBlue(p) >> 3));
        }
    }
    return page;
}

QByteArray RedPixelPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8"
                                  "AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
}
