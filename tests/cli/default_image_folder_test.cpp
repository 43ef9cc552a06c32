#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include "options/default_image_folder.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<QString>& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            qputenv(name_, old_->toLocal8Bit());
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<QString> old_;
};

// A home of the test's own, without the user's folder settings.
class DefaultImageFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        home_ = root_.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home_));
    }

    // Writes the user's folder settings as xdg-user-dirs does.
    void WriteUserDirs(const QByteArray& content) const
    {
        ASSERT_TRUE(QDir().mkpath(home_ + QStringLiteral("/.config")));
        QFile file(home_ + QStringLiteral("/.config/user-dirs.dirs"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir root_;
    QString home_;
    ScopedEnvironment home_variable_{"HOME", std::nullopt};
    ScopedEnvironment config_variable_{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(DefaultImageFolderTest, BesideTheProgramWhereItIsOrCanBeMade)
{
    qputenv("HOME", home_.toLocal8Bit());
    const QString program = root_.filePath(QStringLiteral("tools"));
    ASSERT_TRUE(QDir().mkpath(program));
    EXPECT_EQ(DefaultImageFolder(program), program + QStringLiteral("/My Web Images"));
    // A program folder still to be made (its parents are made with it).
    const QString deeper = root_.filePath(QStringLiteral("a/b"));
    EXPECT_EQ(DefaultImageFolder(deeper), deeper + QStringLiteral("/My Web Images"));
    // Nothing is made by choosing.
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/My Web Images")));
    EXPECT_FALSE(QFileInfo::exists(deeper));
}

TEST_F(DefaultImageFolderTest, InstalledProgramUsesThePicturesFolder)
{
    qputenv("HOME", home_.toLocal8Bit());
    const QString pictures = home_ + QStringLiteral("/Pictures/My Web Images");
    // The system's program folder, even for a user who may write there.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/My Web Images"))) {
        EXPECT_EQ(DefaultImageFolder(QStringLiteral("/usr/bin")), pictures);
    }
    // A folder nothing can be made in: its nearest existing parent is a file.
    QFile blocker(root_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(DefaultImageFolder(root_.filePath(QStringLiteral("file/bin"))), pictures);

    // The pictures folder the user named, else ~/Pictures.
    WriteUserDirs("# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(DefaultImageFolder(QStringLiteral("/usr/bin")), home_ + QStringLiteral("/Bilder/My Web Images"));
}

}  // namespace
