// "/m" and "/o": the success messages in their order on standard output, and
// the saved file handed to the desktop's default viewer.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "pixcli_e2e/pixcli_run.h"
#include "support/wait_until.h"

namespace {

void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class PixcliSuccess : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/page.html"), "<!doctype html><p>Saved.</p>");
        address_ = server_.Url(QStringLiteral("/page.html"));
        file_ = Out(QStringLiteral("page.png"));
    }

    QString SecondMessage() const
    {
        return QStringLiteral("Information: Web page \"%1\" successfully saved in \"%2\"!\n").arg(address_, file_);
    }

    QString address_;
    QString file_;
};

TEST_F(PixcliSuccess, WithoutOpenBothMessagesInTheirOrder)
{
    const PixcliOutcome run = Run({QStringLiteral("/u=") + address_, QStringLiteral("/i=") + file_, QStringLiteral("/m")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Information: Site %1 was successfully saved as %2.\n").arg(address_, file_)
                           + SecondMessage());
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(Identify(file_), QStringLiteral("PNG 1920x1080"));
}

TEST_F(PixcliSuccess, WithOpenTheViewerGetsTheFileAndOnlyTheSecondMessageFollows)
{
    // A desktop configuration of the test's own: the default program for PNG
    // pictures records the path it is given, so nothing real opens.
    const QString root = dir_.filePath(QStringLiteral("desktop"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/data/applications")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/config")));
    const QByteArray record = (root + QStringLiteral("/opened.txt")).toUtf8();
    const QString viewer = root + QStringLiteral("/viewer.sh");
    WriteText(viewer, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + ".part\"\nmv \"" + record + ".part\" \"" + record
                          + "\"\n");
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteText(root + QStringLiteral("/data/applications/pixtest-viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Pixtest Viewer\nExec=" + viewer.toUtf8()
                  + " %f\nMimeType=image/png;\n");
    WriteText(root + QStringLiteral("/config/mimeapps.list"),
              "[Default Applications]\nimage/png=pixtest-viewer.desktop\n");
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment_.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/data:/usr/share"));
    environment_.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/config"));
    for (const char* variable :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
        environment_.remove(QString::fromLatin1(variable));
    // Opening a file is a desktop's business: xdg-open asks for a display to
    // use the desktop's viewers. One that does not answer: Pixcli itself
    // still runs without any display.
    environment_.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65003"));

    const PixcliOutcome run = Run({QStringLiteral("/u=") + address_, QStringLiteral("/i=") + file_,
                                   QStringLiteral("/m"), QStringLiteral("/o")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, SecondMessage());
    EXPECT_EQ(run.err, QString());

    // The viewer was started before Pixcli ended; it may finish after.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(QString::fromUtf8(record)); }, 30000))
        << "the viewer was not started";
    QFile opened(QString::fromUtf8(record));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(opened.readAll()), file_);
    EXPECT_EQ(Identify(file_), QStringLiteral("PNG 1920x1080"));
}

}  // namespace
