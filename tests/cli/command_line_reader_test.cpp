#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <functional>
#include <limits>
#include <string>
#include <variant>

#include "options/command_line_reader.h"
#include "options/stamp_format.h"
#include "support/region.h"
#include "options/option_table.h"
#include "docs/usage_text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kImageFolder = QStringLiteral("/opt/pix/My Web Images");

QStringList Args(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* word : words)
        list << QString::fromUtf8(word);
    return list;
}

// The job of "/u=page.html" and nothing else: the baseline every case edits.
TCaptureJob PageJob()
{
    TCaptureJob job;
    job.Address = QStringLiteral("page.html");
    job.ImageFile = kImageFolder + QStringLiteral("/page_html.jpg");
    job.SaveAsImage = true;
    return job;
}

struct JobCase {
    const char* name;
    QStringList arguments;
    std::function<void(TCaptureJob&)> edit;  // what differs from PageJob()
    bool derivedName = true;
};

void ExpectJobs(const QLocale& locale, const std::vector<JobCase>& cases)
{
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineReading reading = ReadCommandLine(c.arguments, locale, kImageFolder);
        if (const auto* failed = std::get_if<FailedCheck>(&reading)) {
            ADD_FAILURE() << "not read: " << failed->message.toStdString();
            continue;
        }
        TCaptureJob expected = PageJob();
        if (c.edit)
            c.edit(expected);
        // The whole reading at once: a field added to the job is compared too.
        EXPECT_TRUE(reading == CommandLineReading(ReadJob{expected, c.derivedName ? kImageFolder : QString(), {}}));
    }
}

// A list's options with the list and the pages at once, the rest by default.
ListOptions List(const char* list, int pagesAtOnce)
{
    ListOptions options;
    options.list = QString::fromLatin1(list);
    options.pagesAtOnce = pagesAtOnce;
    return options;
}

TEST(CliReader, FillsTheJobFromOptionsAndFlags)
{
    const std::vector<JobCase> cases = {
        {"address alone", Args({"/u=page.html"}), nullptr},
        {"names without regard to case", Args({"/U=page.html", "/C", "/Iw=800", "/iH=600"}),
         [](TCaptureJob& j) {
             j.CopyClipboard = true;
             j.ImageOption = TCaptureJob::TImageOption::Custom;
             j.ImageWidth = 800;
             j.ImageHeight = 600;
         }},
        {"a flag with a value sets nothing", Args({"/u=page.html", "/c=1", "/o=", "/s=yes", "/tc=1"}), nullptr},
        {"every flag", Args({"/u=page.html", "/o", "/R", "/m", "/S", "/c", "/Tc"}),
         [](TCaptureJob& j) {
             j.OpenImage = j.PrintImage = j.ShowDoneMessage = j.SuppressErrors = j.CopyClipboard = true;
             j.TrueColor = true;
         }},
        {"first of two wins", Args({"/u=page.html", "/u=second.html", "/iw=1", "/IW=2", "/ih=3"}),
         [](TCaptureJob& j) {
             j.ImageOption = TCaptureJob::TImageOption::Custom;
             j.ImageWidth = 1;
             j.ImageHeight = 3;
         }},
        {"unknown arguments ignored", Args({"hello", "/u=page.html", "/zz=1", "-style", "/", "=x", "/uu=other"}),
         nullptr},
        {"given image file", Args({"/u=page.html", "/i=out/shot.PNG"}),
         [](TCaptureJob& j) { j.ImageFile = QStringLiteral("out/shot.PNG"); }, false},
        {"empty image file derives the name", Args({"/u=page.html", "/i="}), nullptr},
        {"full-page job", Args({"/u=page.html", "/iw=100", "/ih=-100"}),
         [](TCaptureJob& j) {
             j.ImageWidth = 100;
             j.ImageHeight = -100;
         }},
        {"hexadecimal sizes", Args({"/u=page.html", "/iw=$320", "/ih=0x258", "/cf=x10", "/ct=-$1"}),
         [](TCaptureJob& j) {
             j.ImageOption = TCaptureJob::TImageOption::Custom;
             j.ImageWidth = 800;
             j.ImageHeight = 600;
             j.DoCropFull = true;
             j.CropFull = 16;
             j.CropThumb = -1;
         }},
        {"sizes that would wrap to 0", Args({"/u=page.html", "/iw=-2147483648", "/ih=-2147483648"}),
         [](TCaptureJob& j) {
             j.ImageOption = TCaptureJob::TImageOption::Custom;
             j.ImageWidth = j.ImageHeight = std::numeric_limits<int>::min();
         }},
        {"unreadable sizes are 0", Args({"/u=page.html", "/iw=wide", "/ih=-5", "/ti=soon"}),
         [](TCaptureJob& j) {
             j.ImageOption = TCaptureJob::TImageOption::Custom;
             j.ImageHeight = -5;
         }},
        {"width wins, height never read", Args({"/u=page.html", "/t=t.jpg", "/w=300", "/h=200", "/p=5"}),
         [](TCaptureJob& j) {
             j.CreateThumb = true;
             j.ThumbFile = QStringLiteral("t.jpg");
             j.ThumbWidth = 300;
         }},
        {"unreadable height with a width", Args({"/u=page.html", "/t=t.jpg", "/w=200", "/h=abc"}),
         [](TCaptureJob& j) {
             j.CreateThumb = true;
             j.ThumbFile = QStringLiteral("t.jpg");
             j.ThumbWidth = 200;
         }},
        {"height", Args({"/u=page.html", "/t=t.jpg", "/h=150", "/p=abc"}),
         [](TCaptureJob& j) {
             j.CreateThumb = true;
             j.ThumbFile = QStringLiteral("t.jpg");
             j.FillWidth = 1;
             j.ThumbHeight = 150;
         }},
        {"percent", Args({"/u=page.html", "/t=t.jpg", "/p=25"}),
         [](TCaptureJob& j) {
             j.CreateThumb = true;
             j.ThumbFile = QStringLiteral("t.jpg");
             j.FillWidth = 2;
             j.ThumbPercent = 25;
         }},
        {"percent 0", Args({"/u=page.html", "/t=t.jpg", "/p=0"}),
         [](TCaptureJob& j) {
             j.CreateThumb = true;
             j.ThumbFile = QStringLiteral("t.jpg");
         }},
        {"empty width counts as absent", Args({"/u=page.html", "/t=t.jpg", "/w=", "/h=40"}),
         [](TCaptureJob& j) {
             j.CreateThumb = true;
             j.ThumbFile = QStringLiteral("t.jpg");
             j.FillWidth = 1;
             j.ThumbHeight = 40;
         }},
        {"thumbnail size without a thumbnail", Args({"/u=page.html", "/w=300"}),
         [](TCaptureJob& j) { j.ThumbWidth = 300; }},
        {"crops", Args({"/u=page.html", "/cf=0", "/ct=200"}),
         [](TCaptureJob& j) {
             j.DoCropThumb = true;
             j.CropThumb = 200;
         }},
        {"colour words", Args({"/u=page.html", "/bc=RED", "/fc=Yellow"}),
         [](TCaptureJob& j) {
             j.MessageBackColor = 255;
             j.MessageFontColor = 65535;
         }},
        {"unknown colour words", Args({"/u=page.html", "/bc=purple", "/fc=purple"}), nullptr},
        {"black background, white text", Args({"/u=page.html", "/bc=black", "/fc=WHITE"}),
         [](TCaptureJob& j) {
             j.MessageBackColor = 0;
             j.MessageFontColor = 16777215;
         }},
        {"negative font size", Args({"/u=page.html", "/fs=-20", "/ti=30"}),
         [](TCaptureJob& j) {
             j.MessageFontSize = 20;
             j.TimeoutSeconds = 30;
         }},
        {"unreadable font size", Args({"/u=page.html", "/fs=big"}), nullptr},
        {"font size 0 keeps the default", Args({"/u=page.html", "/fs=0"}), nullptr},
        {"lowest font size", Args({"/u=page.html", "/fs=-2147483648"}),
         [](TCaptureJob& j) { j.MessageFontSize = std::numeric_limits<int>::max(); }},
        {"stamp position without a stamp", Args({"/u=page.html", "/dt=top"}),
         [](TCaptureJob& j) { j.StampPosition = 2; }},
        {"stamp time then date", Args({"/u=page.html", "/dt=time date middle"}),
         [](TCaptureJob& j) {
             j.StampFormat = QStringLiteral("h:mm Ap M/d/yy");
             j.StampPosition = 1;
         }},
    };
    ExpectJobs(Region("en_US"), cases);
}

TEST(CliReader, DerivesTheImageNameFromTheAddress)
{
    const std::vector<JobCase> cases = {
        {"everything after the first equals sign", Args({"/u=a.html?x=1&y=2"}),
         [](TCaptureJob& j) {
             j.Address = QStringLiteral("a.html?x=1&y=2");
             j.ImageFile = kImageFolder + QStringLiteral("/a_html_x=1_y=2.jpg");
         }},
        {"duplicate address", Args({"/u=first.html", "/u=second.html"}),
         [](TCaptureJob& j) {
             j.Address = QStringLiteral("first.html");
             j.ImageFile = kImageFolder + QStringLiteral("/first_html.jpg");
         }},
        {"every replaced character; backslash, equals and blanks stay",
         Args({"/u=h://u@a.b/c?d&e;f,g!h%i*j\\k=l m.PNG"}),
         [](TCaptureJob& j) {
             j.Address = QStringLiteral("h://u@a.b/c?d&e;f,g!h%i*j\\k=l m.PNG");
             j.ImageFile = kImageFolder + QStringLiteral("/h___u_a_b_c_d_e_f_g_h_i_j\\k=l m_PNG.jpg");
         }},
        {"a local path stays inside the image folder", Args({"/u=/home/x/../page.html"}),
         [](TCaptureJob& j) {
             j.Address = QStringLiteral("/home/x/../page.html");
             j.ImageFile = kImageFolder + QStringLiteral("/_home_x____page_html.jpg");
         }},
    };
    ExpectJobs(Region("en_US"), cases);
}

TEST(CliReader, PercentUsesTheRegionsDecimalComma)
{
    const QLocale de = Region("de_DE");
    const CommandLineReading comma = ReadCommandLine(Args({"/u=page.html", "/t=t.jpg", "/p=12,5"}), de, kImageFolder);
    ASSERT_TRUE(std::holds_alternative<ReadJob>(comma));
    EXPECT_EQ(std::get<ReadJob>(comma).job.ThumbPercent, 12.5);
    EXPECT_EQ(std::get<ReadJob>(comma).job.FillWidth, 2);

    const CommandLineReading point = ReadCommandLine(Args({"/u=page.html", "/t=t.jpg", "/p=12.5"}), de, kImageFolder);
    ASSERT_TRUE(std::holds_alternative<FailedCheck>(point));
    EXPECT_EQ(std::get<FailedCheck>(point).message, QStringLiteral("Thumbnail size is not a float value!"));

    const CommandLineReading stamp = ReadCommandLine(Args({"/u=page.html", "/dt=date time"}), de, kImageFolder);
    ASSERT_TRUE(std::holds_alternative<ReadJob>(stamp));
    EXPECT_EQ(std::get<ReadJob>(stamp).job.StampFormat, QStringLiteral("dd.MM.yy HH:mm"));
}

TEST(CliReader, ReportsOnlyTheFirstFailedCheck)
{
    const QString check1 = QStringLiteral("Please use command line option \"/u=\" with a valid Web URL!");
    const QString check2 = QStringLiteral(
        "Please specify both options \"/iw\" for Image width and \"/ih\" for Image height!");
    const QString check3 = QStringLiteral(
        "Please specify Thumb Width (/w=...) or Height (/h=...) or Percentage (/p=...)");
    const QString check4 = QStringLiteral("Thumbnail width is not an integer value!");
    const QString check5 = QStringLiteral("Thumbnail height is not an integer value!");
    const QString check6 = QStringLiteral("Thumbnail size is not a float value!");
    const QString check7 = QStringLiteral("Crop size is not an integer value!");
    const QString timeLimit = QStringLiteral("Time limit \"/ti\" must be a whole number of seconds from 0 to 4294967!");
    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {Args({"/i=x.png", "/c"}), check1},
        {Args({"/u="}), check1},
        {Args({"/u=", "/u=page.html"}), check1},
        {Args({"/u"}), check1},
        {Args({"/iw=800", "/w=abc", "/cf=abc"}), check1},
        {Args({"/u=page.html", "/iw=800"}), check2},
        {Args({"/u=page.html", "/ih=1"}), check2},
        {Args({"/u=page.html", "/iw=abc", "/ih=600"}), check2},
        {Args({"/u=page.html", "/iw=800", "/t=t.jpg", "/w=abc", "/cf=abc"}), check2},
        {Args({"/u=page.html", "/t=t.jpg"}), check3},
        {Args({"/u=page.html", "/t=t.jpg", "/w=", "/h=", "/p=", "/cf=abc"}), check3},
        {Args({"/u=page.html", "/w=abc"}), check4},
        {Args({"/u=page.html", "/w=12abc", "/h=1"}), check4},
        {Args({"/u=page.html", "/w=2147483648"}), check4},
        {Args({"/u=page.html", "/w=abc", "/cf=abc"}), check4},
        {Args({"/u=page.html", "/h=abc"}), check5},
        {Args({"/u=page.html", "/t=t.jpg", "/h=1.5", "/p=5"}), check5},
        {Args({"/u=page.html", "/p=abc"}), check6},
        {Args({"/u=page.html", "/t=t.jpg", "/p=12,5"}), check6},
        {Args({"/u=page.html", "/p=nan"}), check6},
        {Args({"/u=page.html", "/cf=abc", "/ct=200"}), check7},
        {Args({"/u=page.html", "/cf=200", "/ct=1.5"}), check7},
        {Args({"/u=page.html", "/ti=-1"}), timeLimit},
        {Args({"/u=page.html", "/ti=4294968"}), timeLimit},
        {Args({"/u=page.html", "/ti=$7FFFFFFF"}), timeLimit},
        {Args({"/u=page.html", "/cf=abc", "/ti=-1"}), check7},
    };
    for (const Case& c : cases) {
        const CommandLineReading reading = ReadCommandLine(c.arguments, Region("en_US"), kImageFolder);
        const auto* failed = std::get_if<FailedCheck>(&reading);
        ASSERT_NE(failed, nullptr) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(failed->message, c.message) << c.arguments.join(u' ').toStdString();
    }
}

// The options that steer the page fill the request part of the job; a
// value they cannot use is a failed check naming the option, read after
// every older option so that their messages come first.
TEST(CliReader, SteeringOptionsFillTheRequest)
{
    const std::vector<JobCase> cases = {
        {"waits and styles",
         Args({"/u=page.html", "/delay=1500", "/waitfor=#chart, .ready", "/hide=#consent", "/remove=.ad",
               "/css=@extra.css", "/js=window.scrollTo(0, 9)"}),
         [](TCaptureJob& j) {
             j.DelayMs = 1500;
             j.WaitFor = QStringLiteral("#chart, .ready");
             j.Hide = QStringLiteral("#consent");
             j.Remove = QStringLiteral(".ad");
             j.Style = QStringLiteral("@extra.css");
             j.Script = QStringLiteral("window.scrollTo(0, 9)");
         }},
        {"element, scale, scheme", Args({"/u=page.html", "/el=main > svg", "/pad=0", "/scale=1.5", "/dark"}),
         [](TCaptureJob& j) {
             j.Element = QStringLiteral("main > svg");
             j.DeviceScale = 1.5;
             j.DarkColorScheme = true;
         }},
        {"requests",
         Args({"/u=page.html", "/header=X-A: 1", "/cookie=a=1; b=2",
               "/header=Accept:", "/cookie=c=", "/cookies=jar.txt", "/ua=Bot/1 (x)", "/auth=ann:pw: with:colons"}),
         [](TCaptureJob& j) {
             j.ExtraHeaders = {{"X-A", "1"}, {"Accept", ""}};
             j.Cookies = {{"a", "1"}, {"b", "2"}, {"c", ""}};
             j.CookieFile = QStringLiteral("jar.txt");
             j.UserAgent = QStringLiteral("Bot/1 (x)");
             j.Credentials = QPair<QString, QString>{"ann", "pw: with:colons"};
         }},
    };
    ExpectJobs(Region("en_US"), cases);
    // The scale with the region's decimal comma, too.
    ExpectJobs(Region("de_DE"),
               {{"comma", Args({"/u=page.html", "/scale=2,5"}), [](TCaptureJob& j) { j.DeviceScale = 2.5; }}});

    const QString delay = QStringLiteral("Delay \"/delay\" must be a whole number of milliseconds from 0!");
    const QString pad = QStringLiteral("Padding \"/pad\" must be a whole number of pixels from 0!");
    const QString scale = QStringLiteral("Scale \"/scale\" must be a number from 1 to 4!");
    const QString header = QStringLiteral("Header \"/header\" must be written as \"Name: value\"!");
    const QString cookie = QStringLiteral("Cookie \"/cookie\" must be written as \"name=value\" or \"a=1; b=2\"!");
    const QString auth = QStringLiteral("Credentials \"/auth\" must be written as \"user:password\"!");
    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case failures[] = {
        {Args({"/u=page.html", "/delay=-1"}), delay},
        {Args({"/u=page.html", "/delay=1s"}), delay},
        {Args({"/u=page.html", "/pad=-5"}), pad},
        {Args({"/u=page.html", "/scale=0.5"}), scale},
        {Args({"/u=page.html", "/scale=4.01"}), scale},
        {Args({"/u=page.html", "/scale=two"}), scale},
        {Args({"/u=page.html", "/scale=nan"}), scale},
        {Args({"/u=page.html", "/header=X-A 1"}), header},
        {Args({"/u=page.html", "/header=X-A: 1", "/header=Bad Name: 1"}), header},
        {Args({"/u=page.html", "/header=: value"}), header},
        {Args({"/u=page.html", "/cookie=novalue"}), cookie},
        {Args({"/u=page.html", "/cookie=a=1; =2"}), cookie},
        {Args({"/u=page.html", "/auth=nocolon"}), auth},
        {Args({"/u=page.html", "/auth=:pw"}), auth},
        {Args({"/u=page.html", "/ua=Bot\x01"}),
         QStringLiteral("User agent \"/ua\": The user agent may hold only printable ASCII characters!")},
        // The older checks come first.
        {Args({"/u=page.html", "/scale=9", "/ti=-1"}),
         QStringLiteral("Time limit \"/ti\" must be a whole number of seconds from 0 to 4294967!")},
    };
    for (const Case& c : failures) {
        const CommandLineReading reading = ReadCommandLine(c.arguments, Region("en_US"), kImageFolder);
        const auto* failed = std::get_if<FailedCheck>(&reading);
        ASSERT_NE(failed, nullptr) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(failed->message, c.message) << c.arguments.join(u' ').toStdString();
    }
}

TEST(CliReader, HowThePageIsSeenFillsTheRequest)
{
    const std::vector<JobCase> cases = {
        {"device, media, motion, zone, language",
         Args({"/u=page.html", "/device=pixel 7", "/media=print", "/reduced-motion", "/tz=Asia/Tokyo", "/lang=de-DE"}),
         [](TCaptureJob& j) {
             j.Device = QStringLiteral("Pixel 7");
             j.DeviceScale = 2.625;
             j.MediaType = QStringLiteral("print");
             j.ReducedMotion = true;
             j.TimeZone = QStringLiteral("Asia/Tokyo");
             j.Languages = QStringLiteral("de-DE");
         }},
        // "/scale" wins over the device's scale, wherever it stands.
        {"scale given", Args({"/u=page.html", "/device=iPad Mini", "/scale=1.5", "/media=screen", "/tz=UTC"}),
         [](TCaptureJob& j) {
             j.Device = QStringLiteral("iPad Mini");
             j.DeviceScale = 1.5;
             j.MediaType = QStringLiteral("screen");
             j.TimeZone = QStringLiteral("UTC");
         }},
    };
    ExpectJobs(Region("en_US"), cases);

    const QString device = QStringLiteral(
        "Device \"/device\" must be a name of the device table (Pixcli /device=list)!");
    const QString media = QStringLiteral("Media \"/media\" must be print or screen!");
    const QString zone = QStringLiteral("Time zone \"/tz\" must be an IANA time zone name such as Europe/Berlin!");
    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case failures[] = {
        {Args({"/u=page.html", "/device=iPhone 99"}), device},
        {Args({"/u=page.html", "/device=list"}), device},
        {Args({"/u=page.html", "/media=tv"}), media},
        {Args({"/u=page.html", "/media=Print"}), media},
        {Args({"/u=page.html", "/tz=Mars/Olympus"}), zone},
        {Args({"/u=page.html", "/tz=../../etc/passwd"}), zone},
        {Args({"/u=page.html", "/tz=+09:00"}), zone},
        {Args({"/u=page.html", "/lang=de_DE"}),
         QStringLiteral("Language \"/lang\": \"de_DE\" is not a language tag (such as en, de-CH or pt-BR); separate "
                        "the languages with commas!")},
    };
    for (const Case& c : failures) {
        const CommandLineReading reading = ReadCommandLine(c.arguments, Region("en_US"), kImageFolder);
        const auto* failed = std::get_if<FailedCheck>(&reading);
        ASSERT_NE(failed, nullptr) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(failed->message, c.message) << c.arguments.join(u' ').toStdString();
    }
}

// A context of the page's own: certificate errors ignored, a proxy of the
// three schemes with a host and port; anything else, credentials above all,
// is refused without showing the value.
TEST(CliReader, InsecureAndProxyFillTheRequest)
{
    const std::vector<JobCase> cases = {
        {"insecure", Args({"/u=page.html", "/insecure"}), [](TCaptureJob& j) { j.IgnoreCertificateErrors = true; }},
        {"http proxy", Args({"/u=page.html", "/proxy=http://127.0.0.1:3128"}),
         [](TCaptureJob& j) { j.Proxy = QStringLiteral("http://127.0.0.1:3128"); }},
        {"https proxy", Args({"/u=page.html", "/proxy=https://proxy.example.com:443", "/insecure"}),
         [](TCaptureJob& j) {
             j.Proxy = QStringLiteral("https://proxy.example.com:443");
             j.IgnoreCertificateErrors = true;
         }},
        {"socks5 proxy", Args({"/u=page.html", "/proxy=socks5://[::1]:1080"}),
         [](TCaptureJob& j) { j.Proxy = QStringLiteral("socks5://[::1]:1080"); }},
    };
    ExpectJobs(Region("en_US"), cases);

    const QString proxy = QStringLiteral(
        "Proxy \"/proxy\" must be http://, https:// or socks5:// with HOST:PORT, and no user or password!");
    for (const char* value : {"socks4://127.0.0.1:1080", "ftp://127.0.0.1:21", "http://user:secret@127.0.0.1:3128",
                              "http://127.0.0.1", "http://127.0.0.1:0", "http://127.0.0.1:65536", "127.0.0.1:3128",
                              "http://127.0.0.1:3128/", "http://127.0.0.1:3128 --no-sandbox", "http://:3128"}) {
        const QStringList arguments = Args({"/u=page.html"}) << QStringLiteral("/proxy=") + QLatin1String(value);
        const CommandLineReading reading = ReadCommandLine(arguments, Region("en_US"), kImageFolder);
        const auto* failed = std::get_if<FailedCheck>(&reading);
        ASSERT_NE(failed, nullptr) << value;
        EXPECT_EQ(failed->message, proxy) << value;
    }
}

// Motion, settling and blocked requests: patterns kept as given, types in
// the engine's names, once each; a value that is neither fails the check.
TEST(CliReader, StillSettleAndBlockFillTheRequest)
{
    const std::vector<JobCase> cases = {
        {"still and settle", Args({"/u=page.html", "/still", "/settle"}),
         [](TCaptureJob& j) {
             j.Still = true;
             j.Settle = true;
         }},
        {"blocked",
         Args({"/u=page.html", "/block=*.png", "/block=type:image,font", "/block=*://ads.test/*",
               "/block=type:font,media,script"}),
         [](TCaptureJob& j) {
             j.BlockedUrls = {QStringLiteral("*.png"), QStringLiteral("*://ads.test/*")};
             j.BlockedTypes = {QStringLiteral("Image"), QStringLiteral("Font"), QStringLiteral("Media"),
                               QStringLiteral("Script")};
         }},
    };
    ExpectJobs(Region("en_US"), cases);

    const QString block = QStringLiteral(
        "Block \"/block\" must be an address pattern or type: and a list of image, font, media, script!");
    for (const char* value : {"/block=type:", "/block=type:css", "/block=type:image,,font", "/block=type:Image",
                              "/block=a b", "/block=*\t*"}) {
        const QStringList arguments = Args({"/u=page.html", value});
        const CommandLineReading reading = ReadCommandLine(arguments, Region("en_US"), kImageFolder);
        const auto* failed = std::get_if<FailedCheck>(&reading);
        ASSERT_NE(failed, nullptr) << value;
        EXPECT_EQ(failed->message, block) << value;
    }
}

// "/cdp" is read after every other option: its checks never hide theirs.
TEST(CliReader, RemoteEngineIsReadLastAndRefusesLocalFiles)
{
    const QString endpoint = QStringLiteral(
        "Remote engine \"/cdp\" must be a DevTools endpoint: ws://HOST:PORT/devtools/browser/ID or http://HOST:PORT!");
    const QString localFile = QStringLiteral(
        "A local file cannot be captured by a remote engine (\"/cdp\"): the file is not on that machine!");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("page.html"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QStringList arguments;
        QString message;  // empty: read
    };
    const Case cases[] = {
        {Args({"/u=example.com", "/cdp=http://127.0.0.1:9222"}), {}},
        {Args({"/u=example.com", "/cdp="}), {}},
        {Args({"/u=data:text/html,x", "/cdp=ws://10.0.0.7:3000/devtools/browser/1"}), {}},
        {Args({"/u=example.com", "/cdp=https://127.0.0.1:9222"}), endpoint},
        {Args({"/u=example.com", "/cdp=127.0.0.1:9222"}), endpoint},
        {Args({"/u=example.com", "/CDP=ws://127.0.0.1/x"}), endpoint},
        {Args({"/u=example.com", "/cdp=wrong", "/ti=-1"}),
         QStringLiteral("Time limit \"/ti\" must be a whole number of seconds from 0 to 4294967!")},
        {Args({"/cdp=wrong"}), QStringLiteral("Please use command line option \"/u=\" with a valid Web URL!")},
        {QStringList{QStringLiteral("/u=") + existing, QStringLiteral("/cdp=http://127.0.0.1:9222")}, localFile},
        {QStringList{QStringLiteral("/u=file://") + existing, QStringLiteral("/cdp=http://127.0.0.1:9222")}, localFile},
        {Args({"/u=File:///nowhere.html", "/cdp=http://127.0.0.1:9222"}), localFile},
        {Args({"/u=file:///nowhere.html", "/cdp=nonsense"}), endpoint},
    };
    for (const Case& c : cases) {
        const std::string shown = c.arguments.join(u' ').toStdString();
        const CommandLineReading reading = ReadCommandLine(c.arguments, Region("en_US"), kImageFolder);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<ReadJob>(reading)) << shown;
            EXPECT_EQ(std::get<ReadJob>(reading).remoteEngine.has_value(), !c.arguments[1].endsWith(u'=')) << shown;
        } else {
            const auto* failed = std::get_if<FailedCheck>(&reading);
            ASSERT_NE(failed, nullptr) << shown;
            EXPECT_EQ(failed->message, c.message) << shown;
        }
    }
    // Without "/cdp", a local file is Pixcli's everyday work.
    const CommandLineReading local = ReadCommandLine(QStringList{QStringLiteral("/u=") + existing}, Region("en_US"),
                                                     kImageFolder);
    ASSERT_TRUE(std::holds_alternative<ReadJob>(local));
    EXPECT_FALSE(std::get<ReadJob>(local).remoteEngine.has_value());
}

// Without "/ti", a wait after load or a script's promise gives up after 30
// seconds, as the failure texts say ("... within 30 seconds").
TEST(CliReader, WaitsAfterLoadGiveUpAfterThirtySeconds)
{
    for (const char* option : {"/waitfor=#never", "/js=new Promise(() => {})"}) {
        SCOPED_TRACE(option);
        const CommandLineReading reading = ReadCommandLine(Args({"/u=page.html", option}), Region("en_US"),
                                                           kImageFolder);
        const auto* read = std::get_if<ReadJob>(&reading);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->job.TimeoutSeconds, 0);
        EXPECT_EQ(read->job.WaitLimitMs, 30000);
    }
}

TEST(CliReader, NoArgumentAsksForTheUsageText)
{
    EXPECT_TRUE(std::holds_alternative<ShowUsage>(ReadCommandLine({}, Region("en_US"), kImageFolder)));
    // An empty argument is an argument: the checks run.
    EXPECT_TRUE(std::holds_alternative<FailedCheck>(ReadCommandLine({QString()}, Region("en_US"), kImageFolder)));
}

TEST(CliReader, OnlyTheRunCreatesTheImageFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Missing parents are made too.
    const QString folder = root.filePath(QStringLiteral("a/b/My Web Images"));

    const CommandLineReading failed = ReadCommandLine(Args({"/u=page.html", "/iw=800"}), Region("en_US"), folder);
    ASSERT_TRUE(std::holds_alternative<FailedCheck>(failed));
    const CommandLineReading given = ReadCommandLine(Args({"/u=page.html", "/i=x.png"}), Region("en_US"), folder);
    ASSERT_TRUE(std::holds_alternative<ReadJob>(given));
    CreateImageFolder(std::get<ReadJob>(given));
    const CommandLineReading derived = ReadCommandLine(Args({"/u=page.html"}), Region("en_US"), folder);
    ASSERT_TRUE(std::holds_alternative<ReadJob>(derived));
    EXPECT_TRUE(QDir(root.path()).isEmpty()) << "reading or a given image name created something";

    CreateImageFolder(std::get<ReadJob>(derived));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(std::get<ReadJob>(derived).job.ImageFile).absolutePath(), folder);
}

TEST(CliReader, ListOptionsAreReadFromTheCommandLineOnly)
{
    const QLocale region = Region("en_US");
    const int cores = std::clamp(QThread::idealThreadCount(), 1, kMostPagesAtOnce);
    const QString jobs = QStringLiteral("Pages at once \"/j\" must be a whole number from 1 to 64!");
    const auto endpoint = DevToolsEndpoint::Parse(QStringLiteral("http://127.0.0.1:9222"));
    struct Case {
        QStringList arguments;
        CommandLineReading reading;
    };
    const Case cases[] = {
        {Args({"/l=pages.txt"}), ReadList{List("pages.txt", cores), {}}},
        {Args({"/L=pages.txt", "/J=3", "/j=5", "/w=10"}), ReadList{List("pages.txt", 3), {}}},
        {Args({"/l=-", "/j=$40"}), ReadList{List("-", 64), {}}},
        {Args({"/l=-", "/cdp=http://127.0.0.1:9222"}), ReadList{List("-", cores), endpoint}},
        // "/j" fails before any option of the pages.
        {Args({"/l=-", "/j=0", "/w=abc"}), FailedCheck{jobs, true}},
        {Args({"/l=-", "/j=65"}), FailedCheck{jobs, true}},
        {Args({"/l=-", "/j=two"}), FailedCheck{jobs, true}},
        {Args({"/l=-", "/j=2.5"}), FailedCheck{jobs, true}},
        // The command line's options are the defaults of every line.
        {Args({"/l=-", "/w=abc"}), FailedCheck{QStringLiteral("Thumbnail width is not an integer value!"), true}},
        // Without a list, "/j" is no option.
        {Args({"/u=page.html", "/j=0"}), ReadJob{PageJob(), kImageFolder, {}}},
        {Args({"/u=page.html", "/l=", "/j=0"}), ReadJob{PageJob(), kImageFolder, {}}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ReadCommandLine(c.arguments, region, kImageFolder) == c.reading)
            << c.arguments.join(u' ').toStdString();

    // A line never asks for a list: "/l" and "/j" in it are no options.
    EXPECT_TRUE(ReadListLine(Args({"/u=page.html", "/j=0", "/l=other.txt", "/l=pages.txt"}), region, kImageFolder)
                == (std::variant<FailedCheck, ReadJob>(ReadJob{PageJob(), kImageFolder, {}})));
    EXPECT_TRUE(
        ReadListLine(Args({"/i=x.png", "/l=pages.txt"}), region, kImageFolder)
        == (std::variant<FailedCheck, ReadJob>(
            FailedCheck{QStringLiteral("Please use command line option \"/u=\" with a valid Web URL!"), true})));
}

// The kinds of row the table can hold, on a table of the test's own: a value
// given several times is read in the order of the arguments; an empty one is
// no value; a flag is its name alone.
TEST(CliReader, RepeatableValuesAreReadInTheirOrder)
{
    static constexpr auto kAppend = [](OptionReading& reading, const QString& value) {
        if (value == u"bad")
            return false;
        reading.job.StampFormat += value + u';';
        return true;
    };
    const OptionRow rows[] = {
        {.name = "/x"_L1,
         .kind = OptionKind::RepeatableValue,
         .syntax = "X"_L1,
         .store = kAppend,
         .whenUnreadable = "bad x"},
        {.name = "/f"_L1,
         .kind = OptionKind::Flag,
         .store = [](OptionReading& reading, const QString&) { return reading.job.TrueColor = true; }},
    };
    struct Case {
        QStringList arguments;
        QString stamp;
        bool flag;
        QString failed;
    };
    const Case cases[] = {
        {Args({"/x=a", "/u=page.html", "/X=b: c", "/x=", "/x=a=1"}), QStringLiteral("a;b: c;a=1;"), false, {}},
        {Args({"/f", "/x"}), {}, true, {}},
        {Args({"/f=1", "/x=a", "/x=bad", "/x=c"}), QStringLiteral("a;"), false, QStringLiteral("bad x")},
    };
    for (const Case& c : cases) {
        const QLocale region = Region("en_US");
        OptionReading reading{c.arguments, region, kImageFolder, {}, {}, {}, {}};
        const Result<void> read = ReadOptions(rows, OptionScope::Page, reading);
        EXPECT_EQ(bool(read), c.failed.isEmpty());
        EXPECT_EQ(read.FailureText(), c.failed);
        EXPECT_EQ(reading.job.StampFormat, c.stamp);
        EXPECT_EQ(reading.job.TrueColor, c.flag);
    }
}

TEST(CliUsageText, TwentyTwoLinesJoinedByCarriageReturnAndLineFeed)
{
    const QString text = UsageText();
    EXPECT_FALSE(text.endsWith(u'\n'));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 22);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n')) << line.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Using: Pixcli /u=SITE_URL [/i=IMAGE_FILE_NAME]")));
    EXPECT_EQ(lines[18], QStringLiteral("/dt=\"[date] [time] [top/middle/bottom]\": print date/time when the image "
                                        "was taken,"));
    EXPECT_EQ(lines[19], QStringLiteral("/s: suppress all error popup messages."));
    // How options are written, for the commonest mistake: a misspelt one.
    EXPECT_TRUE(lines[20].startsWith(QStringLiteral("Write options as shown: a slash, the name")))
        << lines[20].toStdString();
    EXPECT_EQ(lines[21], QStringLiteral("Please click OK and re-run the App with a proper command line!"));
}

}  // namespace
