// The Pixcli of the Debian package that CPack makes of this build, unpacked
// into a fresh root and run as an installed program runs, where the folder
// beside it cannot be written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "cli/e2e/pixcli_run.h"
#include "packaging/built_package.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/picture_compare.h"

namespace {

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
    // The package of this build, unpacked into a fresh root.
    QString why;
    const QString deb = BuiltPackage(&why);
    ASSERT_FALSE(deb.isEmpty()) << why.toStdString();
    const QString root = Path("root");
    ASSERT_TRUE(UnpackPackage(deb, root, &why)) << why.toStdString();
    const QString bin = root + QStringLiteral("/usr/bin");
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Pixcli"), QStringLiteral("Pixelpress")}));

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
    const QString name =
        QStringLiteral("http___127_0_0_1_%1_page_html.jpg").arg(url.section(u':', 2).section(u'/', 0, 0));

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

// The package holds the plugins where the installed Pixcli looks for them:
// a run that speaks to a remote engine loads the network plugin, and fails
// for the endpoint's reason, not the plugin's.
TEST_F(PixcliDebianPackage, InstalledPixcliFindsItsPlugins)
{
    QString why;
    const QString deb = BuiltPackage(&why);
    ASSERT_FALSE(deb.isEmpty()) << why.toStdString();
    const QString root = Path("root");
    ASSERT_TRUE(UnpackPackage(deb, root, &why)) << why.toStdString();
    program_ = root + QStringLiteral("/usr/bin/Pixcli");
    for (const char* plugin : {"libpixprint.so", "libpixremote.so"})
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/usr/lib/pixelpress/plugins/") + QLatin1String(plugin)))
            << plugin;

    const QString endpoint = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::ClosedPort());
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/page.html")),
                                   QStringLiteral("/i=") + Path("page.png"), QStringLiteral("/cdp=") + endpoint});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.startsWith(QStringLiteral("Pixcli: The remote web engine at %1 cannot be reached: ").arg(endpoint)))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("plugin"))) << run.err.toStdString();
}

}  // namespace
