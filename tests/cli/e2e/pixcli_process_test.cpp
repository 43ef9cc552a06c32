/*
 * Checks what the program prints and returns for command lines that are mostly answered or refused
 * early: usage, help, version, the device table, bad options, regional number formats and a dead
 * display. Each test passes its arguments to Run, which starts the copied program and returns its
 * exit code and both output streams. Many tests then ask Created whether anything appeared on
 * disk. A test that needs another environment changes the fixture's copy before it calls Run, and
 * the change ends with that test.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "cli/e2e/pixcli_run.h"
#include "support/program_runner.h"
#include "docs/help_page.h"
#include "docs/usage_text.h"

// Pixcli run as a user runs it: its own copy in a fresh folder (so the folder
// beside the program is ours to watch), started from another folder, with no
// display and no platform chosen for it.
namespace {

// The exit code stays at -1 when the program did not end normally, so it cannot pass for one of
// the codes 0 and 2 that the tests expect.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class PixcliProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        program_ = root_.filePath(QStringLiteral("bin/Pixcli"));
        // The folder has to exist before the copy below, since QFile::copy does not create missing
        // folders.
        ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("bin"))));
        ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("work"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PIXCLI_PATH), program_));
        environment_ = UnattendedEnvironment();
    }

    Outcome Run(const QStringList& arguments)
    {
        const ProgramResult run = RunProgram(program_, arguments, 120000, environment_,
                                             root_.filePath(QStringLiteral("work")));
        Outcome outcome;
        // A run that did not finish has no exit code to trust, so the failure is recorded here and
        // the untouched defaults go back to the test.
        if (!run.finished) {
            ADD_FAILURE() << "Pixcli did not end normally: " << run.errors.toStdString();
            return outcome;
        }
        outcome.exitCode = run.exitCode;
        outcome.out = QString::fromLocal8Bit(run.output);
        outcome.err = QString::fromLocal8Bit(run.errors);
        return outcome;
    }

    // Everything in the test's folder but the program and the working folder.
    QStringList Created() const
    {
        QStringList found;
        // Hidden entries and subfolders are included. Only the two folders themselves and the
        // program are left out below, so a file written inside work or beside the program is still
        // reported.
        QDirIterator it(root_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path != program_ && path != root_.filePath(QStringLiteral("bin"))
                && path != root_.filePath(QStringLiteral("work")))
                found << path;
        }
        return found;
    }

    QTemporaryDir root_;
    QString program_;
    QProcessEnvironment environment_;
};

TEST_F(PixcliProcess, NoArgumentShowsTheUsageTextAndCreatesNothing)
{
    const Outcome outcome = Run({});
    // Starting without arguments counts as an unusable command line, yet the text goes to standard
    // output and the word "Error" must not appear on standard error.
    EXPECT_EQ(outcome.exitCode, 2);
    QString usage = UsageText();
    // The program's output is compared with plain line feeds, so any carriage returns in the text
    // have to go first.
    usage.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(outcome.out, QStringLiteral("Information: ") + usage + u'\n');
    EXPECT_FALSE(outcome.err.contains(QStringLiteral("Error"))) << outcome.err.toStdString();
    EXPECT_EQ(Created(), QStringList());
}

TEST_F(PixcliProcess, HelpAndVersionAreAnsweredOnlyAsTheOneArgument)
{
    const QString help = HelpPage();
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out;
        // Null means that standard error must be empty; otherwise it must start with this text.
        const char* errStart;
    };
    // The first refused case fails because /iw is given without /ih, the other two because no /u=
    // is left once the unknown arguments are ignored. "--HELP" shows that the case of the letters
    // counts.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, help, nullptr},
        {{QStringLiteral("-h")}, 0, help, nullptr},
        {{QStringLiteral("--version")}, 0, QStringLiteral("Pixcli 1.5.2.0\n"), nullptr},
        // Beside other arguments they are unknown arguments, ignored.
        {{QStringLiteral("--help"), QStringLiteral("/u=page.html"), QStringLiteral("/iw=800")},
         2,
         QString(),
         "Pixcli: Error: Please specify both options"},
        {{QStringLiteral("--version"), QStringLiteral("-h")},
         2,
         QString(),
         "Pixcli: Error: Please use command line option \"/u=\""},
        {{QStringLiteral("--HELP")}, 2, QString(), "Pixcli: Error: Please use command line option \"/u=\""},
    };
    for (const Case& c : cases) {
        const QString name = c.arguments.join(u' ');
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << name.toStdString();
        EXPECT_EQ(outcome.out, c.out) << name.toStdString();
        if (c.errStart) {
            EXPECT_TRUE(outcome.err.startsWith(QString::fromUtf8(c.errStart))) << outcome.err.toStdString();
        } else {
            EXPECT_EQ(outcome.err, QString()) << name.toStdString();
        }
    }
    EXPECT_EQ(Created(), QStringList());
}

TEST_F(PixcliProcess, FailedCheckPrintsItsMessageAndCreatesNothing)
{
    // The derived image name is in use here, yet its folder must not appear.
    const Outcome outcome = Run({QStringLiteral("/u=page.html"), QStringLiteral("/iw=800"), QStringLiteral("/w=abc")});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.err.contains(
        QStringLiteral("Error: Please specify both options \"/iw\" for Image width and \"/ih\" for Image height!\n")))
        << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(Created(), QStringList());
}

TEST_F(PixcliProcess, DeviceListPrintsTheTableAndAWrongDeviceExitsTwo)
{
    const Outcome list = Run({QStringLiteral("/device=list")});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.err, QString());
    // The empty piece after the last line feed is dropped, so that it does not count towards the
    // 15 lines.
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GE(lines.size(), 15);
    // The columns are separated by tabs: name, size and scale. "2.625" also shows that a
    // fractional scale is printed in full with a point.
    for (const char* name : {"iPhone 15\t393x659\tscale 3\t", "Pixel 7\t412x839\tscale 2.625\t", "iPad Mini\t768x1024"})
        EXPECT_TRUE(list.out.contains(QString::fromUtf8(name))) << name;

    const Outcome wrong = Run({QStringLiteral("/u=page.html"), QStringLiteral("/device=Nokia 3310")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("\"/device\""))) << wrong.err.toStdString();
    EXPECT_EQ(Created(), QStringList());
}

TEST_F(PixcliProcess, QtTakesNoneOfTheArguments)
{
    // Qt reads "-style NAME" for itself; Pixcli's arguments are all its own, so
    // "/iw=800" stays an option and check 2 fails.
    const Outcome outcome = Run({QStringLiteral("-style"), QStringLiteral("/iw=800"), QStringLiteral("/u=page.html")});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("\"/iw\" for Image width"))) << outcome.err.toStdString();
}

TEST_F(PixcliProcess, PercentFollowsTheRegionalSettings)
{
    // In German the point groups thousands and the comma marks decimals, so "12.5" is not a valid
    // number there, while in American English it is twelve and a half.
    const QStringList arguments{QStringLiteral("/u=page.html"), QStringLiteral("/t=t.jpg"), QStringLiteral("/p=12.5")};
    // LC_ALL overrides LANG and the other LC_ variables, so the result does not depend on the
    // settings of the machine that runs the test.
    environment_.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    const Outcome german = Run(arguments);
    EXPECT_EQ(german.exitCode, 2);
    EXPECT_TRUE(german.err.contains(QStringLiteral("Error: Thumbnail size is not a float value!")))
        << german.err.toStdString();

    environment_.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    const Outcome american = Run(arguments);
    // Only the code for a refused command line is ruled out. The test creates no page.html, so the
    // run may still fail later for that reason.
    EXPECT_NE(american.exitCode, 2);
    EXPECT_FALSE(american.err.contains(QStringLiteral("float"))) << american.err.toStdString();
}

TEST_F(PixcliProcess, DisplayThatDoesNotAnswerFallsBackToNoDisplay)
{
    // SetUp's environment has no DISPLAY, so this entry alone gives the program a display to try.
    // The usual usage text must still come out.
    environment_.insert(QStringLiteral("DISPLAY"), QStringLiteral(":93217"));
    const Outcome outcome = Run({});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("Information: Using: Pixcli"))) << outcome.out.toStdString();
}

}  // namespace
