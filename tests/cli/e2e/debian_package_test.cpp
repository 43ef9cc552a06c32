// The Debian package that CPack makes of this build: what it depends on, and
// its Pixcli unpacked into a fresh root and run as an installed program runs,
// where the folder beside it cannot be written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/picture_compare.h"
#include "support/program_runner.h"

namespace {

// CPack runs dpkg-shlibdeps and compresses the programs: slow on a loaded
// machine.
constexpr int kToolDeadlineMs = 240000;

// The package names of a Depends field, alternatives included, versions dropped.
QStringList PackageNames(const QString& depends)
{
    QStringList names;
    for (const QString& alternatives : depends.split(u',', Qt::SkipEmptyParts))
        for (const QString& alternative : alternatives.split(u'|', Qt::SkipEmptyParts))
            names << alternative.trimmed().section(u' ', 0, 0);
    return names;
}

// Each check sees the page in the picture: green all over, exact in 5-6-5.
void ExpectGreenPage(const QString& file)
{
    const QImage picture = DecodeIndependently(file);
    ASSERT_FALSE(picture.isNull()) << file.toStdString();
    EXPECT_TRUE(Near(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(0, 255, 0), 8));
}

// Gives a folder made read-only back its owner's write right, so that the
// test's temporary folder can be removed whatever the test's end.
struct WritableAgain {
    QString folder;
    ~WritableAgain() { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
};

class PixcliDebianPackage : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/page.html"),
                      "<!doctype html><html><body style='margin:0; background:#00ff00'></body></html>");
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }
};

TEST_F(PixcliDebianPackage, InstalledPixcliSavesIntoThePicturesFolder)
{
    // The package, made from this build as `cpack -G DEB` makes it.
    const ProgramResult pack = RunProgram(QStringLiteral(PIX_CPACK_COMMAND),
                                         {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), Path("package"),
                                  QStringLiteral("--config"), QStringLiteral(PIX_BINARY_DIR "/CPackConfig.cmake")},
                                         kToolDeadlineMs);
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString() << pack.errors.toStdString();
    const QStringList debs = QDir(Path("package")).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(u' ').toStdString();
    const QString deb = Path("package/") + debs.front();

    // What the programs need at run time, and nothing the tests alone need.
    const ProgramResult control =
        RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
    ASSERT_EQ(control.exitCode, 0) << control.errors.toStdString();
    const QString depends = QString::fromUtf8(control.output).trimmed();
    EXPECT_TRUE(depends.contains(QStringLiteral("chromium-headless-shell | chromium"))) << depends.toStdString();
    const QStringList names = PackageNames(depends);
    for (const char* needed : {"fonts-liberation", "xclip", "xdg-utils", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                               "libqt6printsupport6", "libcups2", "libjpeg62-turbo", "zlib1g"})
        EXPECT_TRUE(names.contains(QLatin1String(needed))) << needed << " missing from " << depends.toStdString();
    for (const char* testOnly :
         {"googletest", "libgtest-dev", "xvfb", "xauth", "cups", "printer-driver-cups-pdf", "poppler-utils", "imagemagick",
          "pngcheck", "libjpeg-turbo-progs", "python3-pil", "libwmf-bin", "emf2svg", "man-db", "scdoc", "cmake"})
        EXPECT_FALSE(names.contains(QLatin1String(testOnly))) << testOnly << " in " << depends.toStdString();

    // Unpacked into a fresh root: the programs and the manual page where
    // Debian keeps them.
    const QString root = Path("root");
    const ProgramResult unpack = RunProgram(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root}, kToolDeadlineMs);
    ASSERT_EQ(unpack.exitCode, 0) << unpack.errors.toStdString();
    const QString bin = root + QStringLiteral("/usr/bin");
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Pixcli"), QStringLiteral("Pixelpress")}));
    const QString manual = root + QStringLiteral("/usr/share/man/man1/Pixcli.1.gz");
    ASSERT_TRUE(QFileInfo::exists(manual));
    // bash-completion loads a command's completion from its own name.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/usr/share/bash-completion/completions/Pixcli")));

    // The manual page renders without a warning.
    QProcessEnvironment manEnvironment = QProcessEnvironment::systemEnvironment();
    manEnvironment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const ProgramResult man = RunProgram(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), manual},
                                         kToolDeadlineMs, manEnvironment);
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.errors, QByteArray());
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES", "ENVIRONMENT", "EXAMPLES"})
        EXPECT_TRUE(man.output.contains("\n" + QByteArray(section) + '\n')) << section;

    // Installed as a system program: the folder beside it cannot be
    // written. The administrator may write anywhere, so the run drops that
    // power when the tests run as root.
    ASSERT_TRUE(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                               | QFile::ReadOther | QFile::ExeOther));
    const WritableAgain writableAgain{bin};
    if (::geteuid() == 0) {
        const QString powers = QStringLiteral("-dac_override,-dac_read_search,-fowner");
        launcher_ = {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--inh-caps=") + powers,
                     QStringLiteral("--bounding-set=") + powers, QStringLiteral("--")};
    }
    program_ = bin + QStringLiteral("/Pixcli");
    const QString home = Path("home");
    ASSERT_TRUE(QDir().mkpath(home));
    environment_.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_PICTURES_DIR"})
        environment_.remove(QString::fromLatin1(name));

    const QString url = server_.Url(QStringLiteral("/page.html"));
    const QString name = QStringLiteral("http___127_0_0_1_%1_page_html.jpg").arg(url.section(u':', 2).section(u'/', 0, 0));

    // Without folder settings: ~/Pictures.
    const PixcliOutcome plain = Run({QStringLiteral("/u=") + url});
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(plain.out, QString());
    EXPECT_EQ(plain.err, QString());
    ExpectGreenPage(home + QStringLiteral("/Pictures/My Web Images/") + name);

    // With the user's own pictures folder.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config")));
    ASSERT_TRUE(WriteText(home + QStringLiteral("/.config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    const PixcliOutcome named = Run({QStringLiteral("/u=") + url});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    ExpectGreenPage(home + QStringLiteral("/Bilder/My Web Images/") + name);

    // Nothing appeared beside the program.
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Pixcli"), QStringLiteral("Pixelpress")}));
}

}  // namespace
