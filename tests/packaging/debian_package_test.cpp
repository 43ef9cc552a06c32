// The Debian package as a maintainer and a software centre see it: lintian
// finds nothing, the metadata validates, the manual pages render, and the
// package holds what Debian asks of every package.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

#include "base/version.h"
#include "maker_links.h"
#include "packaging/built_package.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace {

// lintian reads the whole package and runs its checks in Perl: slow on a
// loaded machine.
constexpr int kToolDeadlineMs = 480000;

const QString kMetainfo = QStringLiteral("/usr/share/metainfo/com.example.pixelpress.metainfo.xml");

// The package names of a Depends field, alternatives included, versions dropped.
QStringList PackageNames(const QString& depends)
{
    // "libcups2 (>= 2.3), chromium-headless-shell | chromium" gives libcups2,
    // chromium-headless-shell and chromium. Each piece is trimmed before it is cut at the first
    // space; otherwise the space after a comma would leave an empty name.
    QStringList names;
    for (const QString& alternatives : depends.split(u',', Qt::SkipEmptyParts))
        for (const QString& alternative : alternatives.split(u'|', Qt::SkipEmptyParts))
            names << alternative.trimmed().section(u' ', 0, 0);
    return names;
}

// Both streams joined for a failure message, so that a tool's findings show up whichever stream it
// writes them to.
QString Shown(const ProgramResult& r)
{
    return QString::fromLocal8Bit(r.output + r.errors);
}

// Each test gets its own freshly unpacked tree, which goes away with the fixture, so a test may
// write into root_ without disturbing the others. The .deb itself is shared between tests and must
// stay unchanged.
class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        deb_ = BuiltPackage(&why);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on deb_
        // and the unpacked files without checking them again.
        ASSERT_FALSE(deb_.isEmpty()) << why.toStdString();
        ASSERT_TRUE(UnpackPackage(deb_, root_.path(), &why)) << why.toStdString();
    }

    // A file of the unpacked package, by its installed path.
    QString Installed(const QString& path) const { return root_.path() + path; }

    QString deb_;
    QTemporaryDir root_;
};

TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning)
{
    // Warnings are named in --fail-on so that they, too, make the exit code non-zero. The output
    // is compared as well, which catches a tag of any other kind that lintian prints.
    const ProgramResult lintian = RunProgram(QStringLiteral("lintian"),
                                             {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb_},
                                             kToolDeadlineMs);
    EXPECT_TRUE(lintian.finished) << lintian.errors.toStdString();
    EXPECT_EQ(lintian.exitCode, 0) << Shown(lintian).toStdString();
    // Every tag it shows at its default level is an error or a warning.
    EXPECT_EQ(lintian.output, QByteArray());
}

TEST_F(DebianPackage, DependsOnWhatTheProgramsNeedAndNothingTheTestsNeed)
{
    const ProgramResult control = RunProgram(QStringLiteral("dpkg-deb"),
                                             {QStringLiteral("--field"), deb_, QStringLiteral("Depends")});
    ASSERT_EQ(control.exitCode, 0) << control.errors.toStdString();
    const QString depends = QString::fromUtf8(control.output).trimmed();
    // Looked for in the raw field, because PackageNames drops the "|" and could not tell two
    // alternatives from two separate dependencies. The order counts: apt takes the first
    // alternative when none is installed yet.
    EXPECT_TRUE(depends.contains(QStringLiteral("chromium-headless-shell | chromium"))) << depends.toStdString();
    // Whole names are compared from here on. A plain text search for "cups" would find it inside
    // "libcups2" and report a test-only package that is not there.
    const QStringList names = PackageNames(depends);
    for (const char* needed : {"fonts-liberation", "xclip", "xdg-utils", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                               "libqt6printsupport6", "libcups2", "libjpeg62-turbo", "zlib1g"})
        EXPECT_TRUE(names.contains(QLatin1String(needed))) << needed << " missing from " << depends.toStdString();
    for (const char* testOnly :
         {"googletest", "libgtest-dev", "xvfb", "xauth", "cups", "printer-driver-cups-pdf", "poppler-utils",
          "imagemagick", "libmagickcore-6.q16-6-extra", "pngcheck", "libjpeg-turbo-progs", "python3-pil", "libwmf-bin",
          "emf2svg", "man-db", "scdoc", "cmake", "lintian", "appstream"})
        EXPECT_FALSE(names.contains(QLatin1String(testOnly))) << testOnly << " in " << depends.toStdString();
}

TEST_F(DebianPackage, ManualPagesRenderWithoutWarnings)
{
    // Keyed by the program's name as installed, capitals included: the same key gives the path in
    // /usr/bin and that of the page in man1. A new program needs an entry here to have its page
    // checked.
    const std::map<QString, QStringList> sections = {
        {QStringLiteral("Pixcli"),
         {QStringLiteral("NAME"), QStringLiteral("SYNOPSIS"), QStringLiteral("OPTIONS"), QStringLiteral("EXIT STATUS"),
          QStringLiteral("FILES"), QStringLiteral("ENVIRONMENT"), QStringLiteral("EXAMPLES")}},
        {QStringLiteral("Pixelpress"),
         {QStringLiteral("NAME"), QStringLiteral("SYNOPSIS"), QStringLiteral("STARTING THE WINDOW"),
          QStringLiteral("KEYS"), QStringLiteral("WINDOW MENU"), QStringLiteral("SETTINGS FILE"),
          QStringLiteral("FILES"), QStringLiteral("ENVIRONMENT")}},
    };
    // The caller's environment is kept and only the page width is fixed, so that line breaks do
    // not depend on the terminal the tests run in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    for (const auto& [program, headings] : sections) {
        // Every program in /usr/bin has its page.
        EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("/usr/bin/") + program)).isExecutable())
            << program.toStdString();
        const QString manual = Installed(QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(program));
        // Fatal, so a missing page ends the whole test, including the programs still to come in
        // the map.
        ASSERT_TRUE(QFileInfo::exists(manual)) << manual.toStdString();
        const ProgramResult man = RunProgram(QStringLiteral("man"),
                                             {QStringLiteral("--warnings"), QStringLiteral("-l"), manual},
                                             kToolDeadlineMs, environment);
        EXPECT_EQ(man.exitCode, 0) << program.toStdString();
        // With --warnings the formatter's complaints go to the error stream, so this comparison is
        // what catches them; the exit code alone need not show them.
        EXPECT_EQ(man.errors, QByteArray()) << program.toStdString();
        // The line breaks on both sides demand a line that holds the heading and nothing else,
        // starting at the left margin. "FILES" within an indented sentence does not count.
        for (const QString& heading : headings)
            EXPECT_TRUE(man.output.contains("\n" + heading.toUtf8() + '\n'))
                << program.toStdString() << ": " << heading.toStdString();
    }
}

TEST_F(DebianPackage, PixelpressManualPageNamesEveryStoredSetting)
{
    const ProgramResult man = RunProgram(QStringLiteral("man"),
                                         {QStringLiteral("-l"),
                                          Installed(QStringLiteral("/usr/share/man/man1/Pixelpress.1.gz"))},
                                         kToolDeadlineMs);
    ASSERT_EQ(man.exitCode, 0) << man.errors.toStdString();
    // man fills and pads its lines to the page width; simplified() turns line breaks and runs of
    // spaces into single spaces, which leaves running text to search. The search is
    // case-sensitive, so names must be spelled as listed.
    const QString page = QString::fromUtf8(man.output).simplified();
    // What a user looking into the settings file finds there, and where.
    for (const char* named : {"WindowTop",
                              "WindowLeft",
                              "OpenImage",
                              "ImageOption",
                              "ImageWidth",
                              "ImageHeight",
                              "DoCropFull",
                              "CropFull",
                              "CreateThumb",
                              "FillWidth",
                              "ThumbWidth",
                              "ThumbHeight",
                              "url1",
                              "url20",
                              "SaveAsImage",
                              "PrintImage",
                              "CopyClipboard",
                              "DoCropThumb",
                              "CropThumb",
                              "EngineProxy",
                              "EngineUserAgent",
                              "EngineLanguages",
                              "EngineJavaScript",
                              "EngineImages",
                              "TrueColor",
                              "CaptureWaitFor",
                              "CaptureDelay",
                              "CaptureHide",
                              "CaptureScale",
                              "CaptureDark",
                              "Norvalen/Pixelpress.reg",
                              "[HKEY_CURRENT_USER\\Software\\Norvalen\\Pixelpress]",
                              "/usr/share/pixelpress/Pixelpress.chm",
                              "F1",
                              "F10",
                              "Alt+Space",
                              "Escape",
                              "Enter"})
        EXPECT_TRUE(page.contains(QLatin1String(named))) << named;
}

TEST_F(DebianPackage, CopyrightFileIsMachineReadableWithTheLicence)
{
    const QString copyright = QString::fromUtf8(
        ReadAll(Installed(QStringLiteral("/usr/share/doc/pixelpress/copyright"))));
    ASSERT_FALSE(copyright.isEmpty());
    EXPECT_TRUE(copyright.startsWith(
        QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    // Matched as one block, so the three fields must follow each other in this order with nothing
    // between them.
    EXPECT_TRUE(
        copyright.contains(QStringLiteral("\nFiles: *\nCopyright: 2026 The Pixelpress authors\nLicense: MIT\n")))
        << copyright.toStdString();
    // The licence paragraph holds LICENSE's text, line by line, an empty
    // line written as " .".
    const QString licence = QString::fromUtf8(ReadAll(QStringLiteral(PIX_SOURCE_DIR "/LICENSE")));
    ASSERT_TRUE(licence.startsWith(QStringLiteral("MIT License\n\nCopyright (c) 2026 The Pixelpress authors\n\n")));
    // The empty line in front makes this a paragraph of its own, distinct from the "License: MIT"
    // field that ends the "Files: *" paragraph.
    QString paragraph = QStringLiteral("\n\nLicense: MIT\n");
    // Field 4, counting from 0, is the first line after the pinned head. LICENSE must end in a
    // line break, so the split leaves one empty piece at the end; it is taken off, or the loop
    // would add a " ." line too many.
    QStringList lines = licence.section(u'\n', 4).split(u'\n');
    ASSERT_EQ(lines.takeLast(), QString());
    for (const QString& line : lines)
        paragraph += line.isEmpty() ? QStringLiteral(" .\n") : u' ' + line + u'\n';
    EXPECT_TRUE(copyright.contains(paragraph)) << copyright.toStdString();
}

TEST_F(DebianPackage, ChangelogNamesThisVersion)
{
    const QString changelog = Installed(QStringLiteral("/usr/share/doc/pixelpress/changelog.gz"));
    const ProgramResult text = RunProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), changelog});
    ASSERT_EQ(text.exitCode, 0) << text.errors.toStdString();
    // The newest entry stands first in a Debian changelog, so the start of the text is enough. The
    // closing parenthesis makes the match exact: for version 1.2 the text must start with
    // "pixelpress (1.2) ", and neither 1.20 nor 1.2-1 passes.
    EXPECT_TRUE(text.output.startsWith("pixelpress (" PIX_VERSION_STRING ") ")) << text.output.toStdString();
}

// The AppStream metadata's values, by element (attributes as "element@name").
std::map<QString, QStringList> MetainfoValues(const QByteArray& xml, QString* error)
{
    // Values are kept in document order, and a repeated element adds to its list, so callers can
    // check how often something occurs as well as what it says.
    std::map<QString, QStringList> values;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString element = reader.name().toString();
        // Attributes are taken before the text, because readElementText moves the reader on to the
        // end tag. <image width="600">address</image> gives "image@width" the value 600 and
        // "image" the address.
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            values[element + u'@' + attribute.name().toString()] << attribute.value().toString();
        // These elements only hold others, so the loop goes on into their children. An element not
        // listed is read whole by the next step, and its children get no entries of their own: the
        // text inside a release ends up under "release". A container whose children are to be
        // looked up must be added here.
        if (element == u"component" || element == u"description" || element == u"screenshots"
            || element == u"screenshot" || element == u"releases" || element == u"provides" || element == u"categories"
            || element == u"ul")
            continue;
        values[element] << reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    // A malformed document also ends the loop, and the values read until then are still returned.
    // Callers must look at error first; it is left untouched on success.
    if (reader.hasError())
        *error = reader.errorString();
    return values;
}

TEST_F(DebianPackage, MetainfoValidatesAndDescribesTheWindow)
{
    const QString metainfo = Installed(kMetainfo);
    ASSERT_TRUE(QFileInfo::exists(metainfo));
    // --no-net keeps the validator from fetching the addresses in the file, so the result does not
    // depend on a connection.
    const ProgramResult validate = RunProgram(QStringLiteral("appstreamcli"),
                                              {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo},
                                              kToolDeadlineMs);
    EXPECT_EQ(validate.exitCode, 0) << Shown(validate).toStdString();

    QString error;
    // Not const, because operator[] is used for the lookups: a missing element gives an empty
    // list, which then fails its comparison.
    std::map<QString, QStringList> values = MetainfoValues(ReadAll(metainfo), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The id names the file; the launchable is the menu entry of the package.
    EXPECT_EQ(values[QStringLiteral("id")], QStringList{QStringLiteral("com.example.pixelpress")});
    EXPECT_EQ(values[QStringLiteral("name")], QStringList{QStringLiteral("Pixelpress")});
    EXPECT_EQ(values[QStringLiteral("project_license")], QStringList{QStringLiteral("MIT")});
    EXPECT_EQ(values[QStringLiteral("launchable")], QStringList{QStringLiteral("pixelpress.desktop")});
    EXPECT_TRUE(QFileInfo::exists(Installed(QStringLiteral("/usr/share/applications/pixelpress.desktop"))));
    EXPECT_EQ(values[QStringLiteral("url")], QStringList{kHomePageAddress});
    // Comparing whole lists also demands a single release entry. Keeping an older release beside
    // the current one would fail here.
    EXPECT_EQ(values[QStringLiteral("release@version")], QStringList{QStringLiteral(PIX_VERSION_STRING)});
    // The outer parentheses keep the macro from splitting its arguments at the comma between the
    // braces. The order of the two programs counts.
    EXPECT_EQ(values[QStringLiteral("binary")], (QStringList{QStringLiteral("Pixelpress"), QStringLiteral("Pixcli")}));

    // The screenshot lives under the home page's address; the picture itself
    // is kept in docs/ under the same name, at the size the entry gives.
    const QStringList images = values[QStringLiteral("image")];
    // Fatal, since front() below needs an element.
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images.front().startsWith(kHomePageAddress)) << images.front().toStdString();
    // The part after the last slash is the file name: an address ending in "/shots/window.png"
    // leads to docs/screenshots/window.png in the source tree.
    const QString kept = QStringLiteral(PIX_SOURCE_DIR "/docs/screenshots/") + images.front().section(u'/', -1);
    const QImage picture = DecodeWithPillow(kept);
    ASSERT_FALSE(picture.isNull()) << kept.toStdString();
    EXPECT_EQ(values[QStringLiteral("image@width")], QStringList{QString::number(picture.width())});
    EXPECT_EQ(values[QStringLiteral("image@height")], QStringList{QString::number(picture.height())});
}

TEST_F(DebianPackage, MenuEntryAndIconValidate)
{
    const QString entry = Installed(QStringLiteral("/usr/share/applications/pixelpress.desktop"));
    const ProgramResult desktop = RunProgram(QStringLiteral("desktop-file-validate"), {entry}, kToolDeadlineMs);
    EXPECT_EQ(desktop.exitCode, 0) << Shown(desktop).toStdString();
    // Hints (two main categories) are advice; errors and warnings are not.
    EXPECT_FALSE(desktop.output.contains(": error:") || desktop.output.contains(": warning:"))
        << Shown(desktop).toStdString();

    // The whole tree as a software centre reads it: the metadata, the menu
    // entry it launches and the icon that entry names.
    const ProgramResult tree = RunProgram(QStringLiteral("appstreamcli"),
                                          {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), root_.path()},
                                          kToolDeadlineMs);
    EXPECT_EQ(tree.exitCode, 0) << Shown(tree).toStdString();
    // The icon the entry names, as the icon theme finds it: the drawing
    // renders, and a fixed size is there for menus that take no SVG.
    ASSERT_TRUE(ReadAll(Installed(QStringLiteral("/usr/share/applications/pixelpress.desktop")))
                    .contains("\nIcon=pixelpress\n"));
    // Written into the unpacked tree only after validate-tree has read it, so the stray picture is
    // not part of what was validated.
    const QString rendered = root_.path() + QStringLiteral("/icon.png");
    const ProgramResult svg =
        RunProgram(QStringLiteral("rsvg-convert"),
                   {QStringLiteral("--width=48"), QStringLiteral("--height=48"), QStringLiteral("--output"), rendered,
                    Installed(QStringLiteral("/usr/share/icons/hicolor/scalable/apps/pixelpress.svg"))},
                   kToolDeadlineMs);
    EXPECT_EQ(svg.exitCode, 0) << Shown(svg).toStdString();
    // Decoding the result shows that a picture was really written. A null image has size 0x0, so a
    // failed decode fails this check and the one below as well.
    EXPECT_EQ(DecodeWithPillow(rendered).size(), QSize(48, 48));
    const QImage icon = DecodeWithPillow(
        Installed(QStringLiteral("/usr/share/icons/hicolor/64x64/apps/pixelpress.png")));
    EXPECT_EQ(icon.size(), QSize(64, 64));
}

// Where the build installs a completion script for Pixcli, the package holds
// it and bash takes it.
TEST_F(DebianPackage, BashCompletesPixcliWhereTheBuildInstallsItsScript)
{
    // The install rules of the build's top folder and of each source folder.
    const QDir build(QStringLiteral(PIX_BINARY_DIR));
    // Looks one folder level deep, plus "." for the top folder itself; an install rule in a deeper
    // folder would not be seen and the test would be skipped.
    bool installed = false;
    QStringList folders = build.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders << QStringLiteral(".");
    for (const QString& folder : folders)
        installed = installed
                    || ReadAll(build.filePath(folder + QStringLiteral("/cmake_install.cmake")))
                           .contains("bash-completion/completions");
    // Skips only when no install rule was found. Once there is one, a package without the script
    // is a failure.
    if (!installed)
        GTEST_SKIP() << "this build installs no bash completion script";

    const QString script = Installed(QStringLiteral("/usr/share/bash-completion/completions/Pixcli"));
    ASSERT_TRUE(QFileInfo::exists(script));
    // After the -c command, bash takes the next argument as $0 and the one after it as $1, hence
    // the extra "bash" before the script. Passing the path this way spares quoting it. "complete
    // -p" fails if sourcing registered nothing for Pixcli.
    const ProgramResult bash = RunProgram(QStringLiteral("bash"),
                                          {QStringLiteral("--norc"), QStringLiteral("-c"),
                                           QStringLiteral("source \"$1\" && complete -p Pixcli"),
                                           QStringLiteral("bash"), script});
    EXPECT_EQ(bash.exitCode, 0) << Shown(bash).toStdString();
    // "complete -p" prints the registration as a command that ends in the program's name, whatever
    // function or options come before it.
    EXPECT_TRUE(bash.output.trimmed().endsWith(" Pixcli")) << bash.output.toStdString();
}

}  // namespace
