// Printing and the remote engine's client are plugins: a run loads the one
// it needs, and only then.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cli/e2e/pixcli_run.h"
#include "support/program_runner.h"

namespace {

// The libraries that printing and the network pull in.
const QStringList kPluginLibraries{QStringLiteral("libpixprint.so"), QStringLiteral("libpixremote.so"),
                                   QStringLiteral("libQt6PrintSupport.so"), QStringLiteral("libQt6Network.so"),
                                   QStringLiteral("libcups.so")};

TEST(PixcliPlugins, ProgramStartsWithoutThePrintingAndNetworkLibraries)
{
    const ProgramResult ldd = RunProgram(QStringLiteral("ldd"), {QStringLiteral(PIXCLI_PATH)});
    ASSERT_EQ(ldd.exitCode, 0) << ldd.errors.toStdString();
    ASSERT_TRUE(ldd.output.contains("libQt6Core.so")) << ldd.output.toStdString();
    for (const QString& library : kPluginLibraries)
        EXPECT_FALSE(ldd.output.contains(library.toLatin1())) << library.toStdString();
}

class PixcliPluginLoading : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/page.html"), "<!doctype html><html><body>plugins</body></html>");
        ASSERT_TRUE(debug_.isValid());
        // The loader says which files each process of the run opens, one
        // file a process, named after it.
        environment_.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        environment_.insert(QStringLiteral("LD_DEBUG_OUTPUT"), debug_.filePath(QStringLiteral("loader")));
        // No print job ever reaches a real printer: the default printer is
        // one that does not exist.
        environment_.insert(QStringLiteral("PRINTER"), QStringLiteral("PixNoSuchPrinter"));
    }

    // Of kPluginLibraries, those that Pixcli's own process loaded.
    QStringList LoadedByPixcli() const
    {
        const QByteArray program = "initialize program: " + QFile::encodeName(program_);
        for (const QString& name : QDir(debug_.path()).entryList(QDir::Files)) {
            QFile file(debug_.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray log = file.read(64 * 1024 * 1024);
            if (!log.contains(program))
                continue;
            QStringList loaded;
            for (const QString& library : kPluginLibraries)
                if (log.contains("file=" + library.toLatin1()) || log.contains("/" + library.toLatin1()))
                    loaded << library;
            return loaded;
        }
        ADD_FAILURE() << "no loader report of " << program.toStdString();
        return {};
    }

    QTemporaryDir debug_;
};

TEST_F(PixcliPluginLoading, OnlyARunThatPrintsOrSpeaksToARemoteEngineLoadsAPlugin)
{
    const QString address = server_.Url(QStringLiteral("/page.html"));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::ClosedPort());
    struct Case {
        const char* name;
        QStringList options;
        QStringList loaded;
        QString error;  // what standard error starts with
    };
    const Case cases[] = {
        {"plain", {}, {}, {}},
        {"print",
         {QStringLiteral("/r")},
         {QStringLiteral("libpixprint.so"), QStringLiteral("libQt6PrintSupport.so"), QStringLiteral("libcups.so")},
         QStringLiteral("Pixcli: There is no default printer currently selected")},
        {"remote",
         {QStringLiteral("/cdp=") + closed},
         {QStringLiteral("libpixremote.so"), QStringLiteral("libQt6Network.so")},
         QStringLiteral("Pixcli: The remote web engine at %1 cannot be reached: ").arg(closed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(debug_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(debug_.path()));
        const PixcliOutcome run = Run(
            QStringList{QStringLiteral("/u=") + address, QStringLiteral("/i=") + Out(QStringLiteral("p.png"))}
            + c.options);
        EXPECT_EQ(run.exitCode, c.error.isEmpty() ? 0 : 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(c.error)) << run.err.toStdString();
        // The plugin was found: its failure is the printer's or the
        // endpoint's, never its own.
        EXPECT_FALSE(run.err.contains(QStringLiteral("plugin"))) << run.err.toStdString();
        EXPECT_EQ(LoadedByPixcli(), c.loaded);
    }
}

}  // namespace
