// "/m" and "/o": the success messages in their order on standard output, and
// the saved file handed to the desktop's default viewer.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/recording_viewer.h"
#include "support/wait_until.h"

namespace {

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
    const PixcliOutcome run = Run(
        {QStringLiteral("/u=") + address_, QStringLiteral("/i=") + file_, QStringLiteral("/m")});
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
    const RecordingViewer viewer(root);
    ASSERT_TRUE(viewer.IsReady());
    const QByteArray record = viewer.RecordPath().toUtf8();
    // Opening a file is a desktop's business: xdg-open asks for a display to
    // use the desktop's viewers. One that does not answer: Pixcli itself
    // still runs without any display.
    environment_ = viewer.Apply(environment_, QStringLiteral(":65003"));

    const PixcliOutcome run = Run(
        {QStringLiteral("/u=") + address_, QStringLiteral("/i=") + file_, QStringLiteral("/m"), QStringLiteral("/o")});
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
