// "/transparent": no default white behind the page, in a true-colour PNG or
// WebP file, read back with its alpha by Pillow; the combinations that
// cannot hold the alpha are refused before any page loads.

#include <gtest/gtest.h>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

// No background of its own: an opaque red box, a half-transparent blue one
// below it, nothing else.
const QByteArray kBarePage = R"html(<!doctype html><html><body style="margin:0">
<div style="width:100px;height:100px;background:#ff0000"></div>
<div style="width:100px;height:100px;background:rgba(0,0,255,0.5)"></div>
</body></html>)html";

// A background of its own, which stays.
const QByteArray kGreenPage = R"(<!doctype html><html><body style="margin:0;background:#00ff00"></body></html>)";

// The boxes fill x 0 to 99, red at y 0 to 99 and blue at y 100 to 199, so the first two points are
// their centres. The third lies right of and below both, yet inside the 640x480 picture, where
// only the background can show.
const QPoint kRed(50, 50);
const QPoint kHalf(50, 150);
const QPoint kBare(400, 300);

class PixcliTransparent : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/bare.html"), kBarePage);
        server_.Serve(QStringLiteral("/green.html"), kGreenPage);
    }

    // Leaves out "/tc" and "/transparent", so that each test appends just the options it is about.
    // The fixed size keeps all three sample points inside the picture.
    QStringList Arguments(const char* page, const QString& file) const
    {
        return {"/u=" + server_.Url(QLatin1String(page)), "/i=" + file, "/iw=640", "/ih=480", "/ti=60"};
    }
};

struct Seen {
    QImage colours;
    QImage alpha;
};

Seen Read(const QString& file)
{
    return {DecodeWithPillow(file), DecodeAlphaWithPillow(file)};
}

// Reads the byte at column x of row y, which relies on an alpha picture of one byte a pixel.
// Nothing here checks the bounds: assert the picture's size before calling, as the tests do, or a
// failed decode would be read out of range.
int AlphaAt(const Seen& seen, QPoint at)
{
    return seen.alpha.constScanLine(at.y())[at.x()];
}

TEST_F(PixcliTransparent, BarePageIsTransparentInPngAndWebp)
{
    for (const char* name : {"bare.png", "bare.webp"}) {
        SCOPED_TRACE(name);
        const QString file = Out(QLatin1String(name));
        const PixcliOutcome run = Run(Arguments("/bare.html", file) << "/tc"
                                                                    << "/transparent");
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        const Seen seen = Read(file);
        ASSERT_EQ(seen.alpha.size(), QSize(640, 480));
        EXPECT_EQ(AlphaAt(seen, kBare), 0);
        EXPECT_EQ(AlphaAt(seen, kRed), 255);
        EXPECT_TRUE(Near(seen.colours.pixel(kRed), qRgb(255, 0, 0), 8));
        // Half of 255 is 127.5, so either rounding passes: the tolerance takes 126 to 130.
        EXPECT_NEAR(AlphaAt(seen, kHalf), 128, 2);
        // The colour must be the full blue of the style sheet, with the transparency held in the
        // alpha alone. Blue multiplied by its alpha would read about 128, and blue already blended
        // with white would have red and green near 127.
        EXPECT_TRUE(Near(seen.colours.pixel(kHalf), qRgb(0, 0, 255), 8));
    }
}

// Without the option the page is on white, opaque; a page with a background
// of its own keeps it with the option.
TEST_F(PixcliTransparent, WhiteWithoutItAndThePagesOwnBackgroundWithIt)
{
    const QString white = Out("white.png");
    PixcliOutcome run = Run(Arguments("/bare.html", white) << "/tc");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    Seen seen = Read(white);
    ASSERT_EQ(seen.alpha.size(), QSize(640, 480));
    EXPECT_EQ(AlphaAt(seen, kBare), 255);
    EXPECT_EQ(seen.colours.pixel(kBare), qRgb(255, 255, 255));
    // The half-transparent box, too, ends up opaque once it is blended with the white behind it.
    EXPECT_EQ(AlphaAt(seen, kHalf), 255);

    const QString green = Out("green.png");
    run = Run(Arguments("/green.html", green) << "/tc"
                                              << "/transparent");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    seen = Read(green);
    ASSERT_EQ(seen.alpha.size(), QSize(640, 480));
    EXPECT_EQ(AlphaAt(seen, kBare), 255);
    // The green page's body has no content and so no height, but CSS paints a body's background
    // over the whole canvas, so this point is green as well.
    EXPECT_EQ(seen.colours.pixel(kBare), qRgb(0, 255, 0));
}

// The pages of a list share the engine: only the line that asks for it is
// transparent.
TEST_F(PixcliTransparent, OnlyItsOwnLineOfAList)
{
    const QString url = server_.Url("/bare.html");
    // The opaque line stands between two transparent ones, so a background setting carried over
    // from a neighbour would show in one of the three files.
    const QString list = WriteListFile(dir_.path(), {"/u=" + url + " /i=" + Out("1.png") + " /tc /transparent",
                                                     "/u=" + url + " /i=" + Out("2.png") + " /tc",
                                                     "/u=" + url + " /i=" + Out("3.png") + " /tc /transparent"});
    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/iw=640", "/ih=480", "/ti=120"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only the first element names its type: the list's element type is deduced from it, and the
    // bare braces after it convert to that pair.
    for (const auto& [file, alpha] : {std::pair{"1.png", 0}, {"2.png", 255}, {"3.png", 0}}) {
        const Seen seen = Read(Out(QLatin1String(file)));
        ASSERT_EQ(seen.alpha.size(), QSize(640, 480)) << file;
        EXPECT_EQ(AlphaAt(seen, kBare), alpha) << file;
    }
}

TEST_F(PixcliTransparent, CombinationsThatCannotHoldAlphaAreRefused)
{
    const QString colour = QStringLiteral("Pixcli: Error: Transparent \"/transparent\" needs true colour \"/tc\"!\n");
    const QString format = QStringLiteral(
        "Pixcli: Error: Transparent \"/transparent\" needs a PNG or WebP image file \"/i\"!\n");
    const QString outputs = QStringLiteral(
        "Pixcli: Error: Transparent \"/transparent\" cannot go with a thumbnail \"/t\", the clipboard \"/c\" or "
        "printing \"/r\"!\n");
    // Each row breaks one rule only, so the expected text is unambiguous: the first has a fitting
    // file but no "/tc", the next two have "/tc" but a format without alpha, and the last three
    // have both right and add one forbidden output.
    const struct {
        QStringList more;
        QString err;
    } cases[] = {
        {{"/i=" + Out("x.png")}, colour},
        {{"/i=" + Out("x.jpg"), "/tc"}, format},
        {{"/i=" + Out("x.bmp"), "/tc"}, format},
        {{"/i=" + Out("x.png"), "/tc", "/t=" + Out("t.png"), "/w=100"}, outputs},
        {{"/i=" + Out("x.webp"), "/tc", "/c"}, outputs},
        {{"/i=" + Out("x.png"), "/tc", "/r"}, outputs},
    };
    for (const auto& c : cases) {
        const PixcliOutcome run = Run(QStringList{"/u=" + server_.Url("/bare.html"), "/transparent"} + c.more);
        EXPECT_EQ(run.exitCode, 2) << c.more.join(u' ').toStdString();
        EXPECT_EQ(run.err, c.err) << c.more.join(u' ').toStdString();
    }
    // Checked once after the loop, this covers all six runs: none of them asked the server for the
    // page, and none left a file behind.
    EXPECT_EQ(server_.Requests(), QStringList());
    EXPECT_EQ(OutFiles(), QStringList());
}

}  // namespace
