#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <set>

#include <pwd.h>
#include <unistd.h>

#include "base/capture_error.h"
#include "output/printed_size.h"
#include "output/printer_resolution.h"
#include "output/printing.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/pictures.h"
#include "support/program_runner.h"

namespace {

// Set up by scripts/start-test-cups.sh: a cups-pdf queue whose files land in
// kPdfFolder/<user>/.
const QString kTestPrinter = QStringLiteral("PixTestPDF");
const QString kPdfFolder = QStringLiteral("/var/spool/pixtest-pdf");
constexpr int kPrinterDpi = 300;  // the cups-pdf driver's default resolution

int TestPrinterIndex()
{
    return int(PrinterNames().indexOf(kTestPrinter));
}

class OutputPrinting : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (TestPrinterIndex() >= 0)
            return;
        const auto started = RunProgram(QStringLiteral(PIX_SOURCE_DIR "/scripts/start-test-cups.sh"), {}, 120000);
        ASSERT_TRUE(started.finished && started.exitCode == 0) << started.errors.toStdString();
    }

    void SetUp() override { ASSERT_GE(TestPrinterIndex(), 0) << "the CUPS test printer is missing"; }

    // The PDF that cups-pdf made for the job with this title, found by the
    // title it carries; waits for the spooler, with a deadline. cups-pdf
    // names the file after the start of the title: tag is a part of the name
    // (by default the start of the address's path).
    static QString WaitForPdf(const QString& title, const QString& fileTag = {})
    {
        const passwd* user = getpwuid(geteuid());
        const QDir folder(kPdfFolder + QLatin1Char('/') + QString::fromLocal8Bit(user ? user->pw_name : ""));
        QDeadlineTimer deadline(90000);
        while (!deadline.hasExpired()) {
            const QString tag = fileTag.isEmpty() ? title.section(QLatin1Char('/'), 3, 3).left(8) : fileTag;
            for (const QFileInfo& file :
                 folder.entryInfoList({QLatin1Char('*') + tag + QStringLiteral("*.pdf")}, QDir::Files)) {
                const auto info = RunProgram(QStringLiteral("pdfinfo"), {file.filePath()}, 30000);
                if (info.exitCode == 0 && PdfField(info.output, "Title") == title)
                    return file.filePath();
            }
            QThread::msleep(200);
        }
        return {};
    }

    // A field of pdfinfo's report. cups-pdf keeps the parentheses of the
    // PostScript title string; they are not part of the title.
    static QString PdfField(const QByteArray& pdfinfo, const char* field)
    {
        for (const QByteArray& line : pdfinfo.split('\n'))
            if (line.startsWith(QByteArray(field) + ':')) {
                QString value = QString::fromUtf8(line.mid(int(qstrlen(field)) + 1).trimmed());
                if (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')))
                    value = value.mid(1, value.size() - 2);
                return value;
            }
        return {};
    }

    // The first page rendered at the printer's resolution: one pixel a dot.
    static QImage RenderAtPrinterDots(const QString& pdf)
    {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("page"));
        const auto rendered = RunProgram(QStringLiteral("pdftoppm"),
                                         {QStringLiteral("-r"), QString::number(kPrinterDpi), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, base},
                                         120000);
        if (rendered.exitCode != 0)
            return {};
        return DecodeWithImageMagick(base + QStringLiteral(".png"));
    }

    // The smallest rectangle holding every pixel that is not near white
    // (below 200 in some channel).
    static QRect InkBounds(const QImage& page) { return ::InkBounds(page, qRgb(255, 255, 255), 55); }

    static QString UniqueAddress(const char* what)
    {
        return QStringLiteral("http://127.0.0.1:9/%1 %2.html?a=\"b\"")
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), QString::fromLatin1(what));
    }
};

// Red with a blue top-left quarter: shows size, place and orientation.
QImage QuarterPage(int width, int height)
{
    return MakePage(width, height,
                    [=](int x, int y) { return x < width / 2 && y < height / 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0); });
}

TEST_F(OutputPrinting, PrintsAtWholeNumberScaleWithTheAddressAsTitle)
{
    ASSERT_EQ(PrinterDefaultResolution(kTestPrinter), kPrinterDpi);
    struct Case {
        int screenPpi;
        int dotsWide, dotsHigh;
    } const cases[] = {
        {96, 360, 150},  // 300 / 96 = 3.125: factor 3
        {120, 240, 100},  // 300 / 120 = 2.5: factor 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenPpi);
        const QString address = UniqueAddress("scale");
        PrintPageBitmap(QuarterPage(120, 50), address, TestPrinterIndex(), c.screenPpi);

        const QString pdf = WaitForPdf(address);
        ASSERT_FALSE(pdf.isEmpty()) << "no PDF titled " << address.toStdString();
        EXPECT_EQ(PdfField(RunProgram(QStringLiteral("pdfinfo"), {pdf}, 30000).output, "Pages"), QStringLiteral("1"));
        const QImage sheet = RenderAtPrinterDots(pdf);
        QFile::remove(pdf);
        ASSERT_FALSE(sheet.isNull());
        const QRect ink = InkBounds(sheet);
        EXPECT_NEAR(ink.width(), c.dotsWide, 1);
        EXPECT_NEAR(ink.height(), c.dotsHigh, 1);
        // From the top-left corner of the printable area, not centred.
        EXPECT_LT(ink.left(), sheet.width() / 4);
        EXPECT_LT(ink.top(), sheet.height() / 4);
        const QRgb topLeft = sheet.pixel(ink.left() + ink.width() / 4, ink.top() + ink.height() / 4);
        const QRgb bottomRight = sheet.pixel(ink.right() - ink.width() / 4, ink.bottom() - ink.height() / 4);
        EXPECT_GT(qBlue(topLeft), 200);
        EXPECT_LT(qRed(topLeft), 60);
        EXPECT_GT(qRed(bottomRight), 200);
        EXPECT_LT(qBlue(bottomRight), 60);
    }
}

TEST_F(OutputPrinting, TallPageIsShrunkToThePrintableHeightOnOneSheet)
{
    QPrinter printer(QPrinterInfo::printerInfo(kTestPrinter), QPrinter::HighResolution);
    printer.setResolution(kPrinterDpi);
    const int printable = printer.height();
    // 80 x 2000 at 120 pixels per inch: factor 2 (2.5 cut), 160 x 4000 dots,
    // taller than the sheet.
    const int height = 2000;
    ASSERT_GT(height * 2, printable);
    const int expectedWidth = int(double(printable) / double(height * 2) * 160.0);

    const QString address = UniqueAddress("tall");
    PrintPageBitmap(QuarterPage(80, height), address, TestPrinterIndex(), 120);

    const QString pdf = WaitForPdf(address);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(PdfField(RunProgram(QStringLiteral("pdfinfo"), {pdf}, 30000).output, "Pages"), QStringLiteral("1"));
    const QImage sheet = RenderAtPrinterDots(pdf);
    QFile::remove(pdf);
    const QRect ink = InkBounds(sheet);
    EXPECT_NEAR(ink.height(), printable, 1);
    EXPECT_NEAR(ink.width(), expectedWidth, 1);
}

// The true-colour page reaches the printer at 8 bits a channel: a grey
// gradient keeps far more than the 64 levels a 5-6-5 page can hold.
TEST_F(OutputPrinting, TrueColourPageKeepsItsLevels)
{
    QImage page(256, 40, QImage::Format_RGB888);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x, x, x));
    const QString address = UniqueAddress("levels");
    PrintPageBitmap(page, address, TestPrinterIndex(), 96);

    const QString pdf = WaitForPdf(address);
    ASSERT_FALSE(pdf.isEmpty());
    const QImage sheet = RenderAtPrinterDots(pdf);
    QFile::remove(pdf);
    ASSERT_FALSE(sheet.isNull());
    // 3 dots a pixel at 300 dots per inch: the middle dot of each pixel of
    // the gradient's middle row, where no neighbour blends in. Its black
    // left end marks where the picture begins.
    const QRect ink = InkBounds(sheet);
    ASSERT_FALSE(ink.isEmpty());
    std::set<int> levels;
    for (int x = 0; x < 256; ++x)
        levels.insert(qGreen(sheet.pixel(ink.left() + 3 * x + 1, ink.center().y())));
    EXPECT_GE(levels.size(), 200u);
}

TEST(OutputPrintSize, FollowsTheScaleAndShrinkRules)
{
    struct Case {
        int width, height, dpiX, dpiY, ppi, printable;
        qint64 printedWidth, printedHeight;
    } const cases[] = {
        {1000, 3000, 600, 600, 96, 6605, 2201, 6605},  // 6 not 6.25; 2201.67 cut
        {1000, 1000, 300, 300, 120, 10000, 2000, 2000},  // 2 not 2.5
        {1000, 1000, 90, 90, 96, 10000, 0, 0},  // factor 0: an empty rectangle
        {2000, 500, 600, 600, 96, 6605, 12000, 3000},  // wider than the sheet: kept
        {100, 100, 600, 300, 96, 10000, 600, 300},  // each direction its own factor
    };
    for (const Case& c : cases) {
        const PrintedSize size = ComputePrintedSize(c.width, c.height, c.dpiX, c.dpiY, c.ppi, c.printable);
        EXPECT_EQ(size.Width, c.printedWidth) << c.width << "x" << c.height << " at " << c.dpiX;
        EXPECT_EQ(size.Height, c.printedHeight) << c.width << "x" << c.height << " at " << c.dpiX;
    }
}

// Pixcli prints through the printing plugin it loads for the run: the job
// reaches the default printer with the page in it.
TEST_F(OutputPrinting, PixcliPrintsThePageOnTheDefaultPrinter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QString page = dir.filePath(tag + QStringLiteral(".html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!doctype html><html><body style='margin:0; background:#0000ff'></body></html>");
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PRINTER"), kTestPrinter);
    const auto run = RunProgram(QStringLiteral(PIXCLI_PATH),
                                {QStringLiteral("/u=") + page,
                                 QStringLiteral("/i=") + dir.filePath(QStringLiteral("p.png")),
                                 QStringLiteral("/iw=200"), QStringLiteral("/ih=100"), QStringLiteral("/r")},
                                180000, environment);
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.errors.toStdString();

    const QString pdf = WaitForPdf(page, tag);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF titled " << page.toStdString();
    const QImage printed = RenderAtPrinterDots(pdf);
    ASSERT_FALSE(printed.isNull());
    const QRect ink = InkBounds(printed);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(Near(printed.pixel(ink.center()), qRgb(0, 0, 255), 40));
}

TEST_F(OutputPrinting, IndexOutsideTheListFails)
{
    for (const int index : {int(PrinterNames().size()), -2}) {
        try {
            PrintPageBitmap(QuarterPage(10, 10), QStringLiteral("x"), index, 96);
            ADD_FAILURE() << "printed on index " << index;
        } catch (const CaptureError& error) {
            EXPECT_EQ(error.text(), QStringLiteral("Printer index out of range"));
        }
    }
}

// Run in a process of its own pointed at a CUPS server that does not exist,
// so that no printer and no default printer are known.
TEST(OutputPrintingWithoutPrinter, DISABLED_Child)
{
    for (const int index : {-1, 0}) {
        try {
            PrintPageBitmap(QuarterPage(10, 10), QStringLiteral("x"), index, 96);
            ADD_FAILURE() << "printed";
        } catch (const CaptureError& error) {
            std::printf("index %d: %s\n", index, error.what());
        }
    }
}

TEST(OutputPrintingWithoutPrinter, FailsWithThePlatformText)
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("no-cups.sock")));
    environment.remove(QStringLiteral("PRINTER"));
    environment.remove(QStringLiteral("LPDEST"));
    environment.insert(QStringLiteral("HOME"), dir.path());  // no ~/.cups/lpoptions default
    const auto child = RunTestInChild(QStringLiteral("OutputPrintingWithoutPrinter.DISABLED_Child"), environment);
    ASSERT_TRUE(child.finished) << child.errors.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("index -1: There is no default printer currently selected\n"))
        << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("index 0: Printer index out of range\n")) << child.output.toStdString();
}

}  // namespace
