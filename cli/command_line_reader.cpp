#include "command_line_reader.h"

#include <QDir>
#include <QUrl>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/ascii_case.h"
#include "browser/navigation_address.h"
#include "option_values.h"
#include "stamp_format.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The argument list with Pixcli's lookup rules: the first argument with the
// name wins, and an empty value counts as no value.
class Arguments {
public:
    explicit Arguments(const QStringList& list) : list_(list) {}

    QString value(QLatin1StringView name) const { return OptionValue(list_, QString(name)); }

    bool given(QLatin1StringView name) const { return !value(name).isEmpty(); }

    bool hasFlag(QLatin1StringView flag) const
    {
        const QString wanted(flag);
        for (const QString& argument : list_)
            if (SameAsciiText(argument, wanted))
                return true;
        return false;
    }

private:
    const QStringList& list_;
};

struct Reading {
    const Arguments& arguments;
    const QLocale& locale;
    const QString& imageFolder;
    TCaptureJob job;
    QString folderToCreate;
    std::optional<DevToolsEndpoint> remoteEngine;
};

// Puts an option's value into the job; false when the value is unreadable.
using Store = bool (*)(Reading&, const QString& value);
// A check or a derivation on what has been read so far; the message of the
// failed check, or nullptr.
using Rule = const char* (*)(Reading&);

// Field: a text field of the job (or of its PageRequest part).
template <auto Field>
bool StoreText(Reading& reading, const QString& value)
{
    reading.job.*Field = value;
    return true;
}

// Field: a whole-number field of the job (or of its PageRequest part).
template <auto Field>
bool StoreWhole(Reading& reading, const QString& value)
{
    const std::optional<std::int32_t> number = ParseWholeNumber(value);
    if (number)
        reading.job.*Field = *number;
    return number.has_value();
}

bool StoreThumbFile(Reading& reading, const QString& value)
{
    reading.job.ThumbFile = value;
    reading.job.CreateThumb = true;
    return true;
}

bool StorePercent(Reading& reading, const QString& value)
{
    const std::optional<double> number = ParseDecimalNumber(value, reading.locale);
    if (number)
        reading.job.ThumbPercent = *number;
    return number.has_value();
}

bool StoreBackColour(Reading& reading, const QString& value)
{
    reading.job.MessageBackColor = BackColourFromWord(value);
    return true;
}

bool StoreFontColour(Reading& reading, const QString& value)
{
    reading.job.MessageFontColor = FontColourFromWord(value);
    return true;
}

bool StoreFontSize(Reading& reading, const QString& value)
{
    const std::optional<std::int32_t> number = ParseWholeNumber(value);
    // A font of size 0 cannot be drawn: it keeps the default. The absolute
    // value of the lowest 32-bit number does not fit, so it stops at the highest.
    if (number && *number != 0)
        reading.job.MessageFontSize = *number == std::numeric_limits<std::int32_t>::min()
                                          ? std::numeric_limits<std::int32_t>::max()
                                          : std::abs(*number);
    return true;
}

bool StoreStamp(Reading& reading, const QString& value)
{
    const StampChoice stamp = StampFromWords(value, reading.locale);
    reading.job.StampFormat = stamp.format;
    reading.job.StampPosition = stamp.position;
    return true;
}

const char* DeriveImageFile(Reading& reading)
{
    if (reading.job.ImageFile.isEmpty()) {
        reading.job.ImageFile = DerivedImageFile(reading.job.Address, reading.imageFolder);
        reading.folderToCreate = reading.imageFolder;
    }
    return nullptr;
}

const char* CheckBothImageSizes(Reading& reading)
{
    const int width = reading.job.ImageWidth;
    const int height = reading.job.ImageHeight;
    if ((width > 0 && height == 0) || (height > 0 && width == 0))
        return "Please specify both options \"/iw\" for Image width and \"/ih\" for Image height!";
    return nullptr;
}

const char* CheckThumbSizeGiven(Reading& reading)
{
    const Arguments& arguments = reading.arguments;
    if (reading.job.CreateThumb && !arguments.given("/w"_L1) && !arguments.given("/h"_L1) &&
        !arguments.given("/p"_L1))
        return "Please specify Thumb Width (/w=...) or Height (/h=...) or Percentage (/p=...)";
    return nullptr;
}

// A time limit is armed in milliseconds on a 32-bit timer. A negative one or
// one beyond that range would wait for weeks or not at all; such a command
// line is refused instead.
const char* CheckTimeLimit(Reading& reading)
{
    const int seconds = reading.job.TimeoutSeconds;
    if (seconds < 0 || seconds > kLongestTimeLimitSeconds)
        return "Time limit \"/ti\" must be a whole number of seconds from 0 to 4294967!";
    return nullptr;
}

bool StoreRemoteEngine(Reading& reading, const QString& value)
{
    reading.remoteEngine = DevToolsEndpoint::Parse(value);
    return reading.remoteEngine.has_value();
}

// A browser on another machine cannot open a file of this one.
const char* CheckRemoteAddress(Reading& reading)
{
    if (reading.remoteEngine && QUrl(NavigationAddress(reading.job.Address)).isLocalFile())
        return "A local file cannot be captured by a remote engine (\"/cdp\"): the file is not on that machine!";
    return nullptr;
}

// One step of the reading: a value option, a flag or a rule. The steps run in
// this order, which decides which message shows when several options are wrong.
struct Step {
    QLatin1StringView option{};  // a value option's name, or a flag
    Store store = nullptr;     // value option: how its value fills the job
    bool TCaptureJob::*flag = nullptr;
    const char* whenAbsent = nullptr;      // the check that fails without a value
    const char* whenUnreadable = nullptr;  // the check that fails on an unreadable value;
                                           // without one the field keeps its default
    std::array<QLatin1StringView, 2> onlyWithout{};  // read only when these have no value
    Rule rule = nullptr;
};

const char kCropMessage[] = "Crop size is not an integer value!";

const Step kSteps[] = {
    {.option = "/u"_L1,
     .store = StoreText<&TCaptureJob::Address>,
     .whenAbsent = "Please use command line option \"/u=\" with a valid Web URL!"},
    {.option = "/i"_L1, .store = StoreText<&TCaptureJob::ImageFile>},
    {.rule = DeriveImageFile},
    {.option = "/iw"_L1, .store = StoreWhole<&TCaptureJob::ImageWidth>},
    {.option = "/ih"_L1, .store = StoreWhole<&TCaptureJob::ImageHeight>},
    {.option = "/bc"_L1, .store = StoreBackColour},
    {.option = "/fc"_L1, .store = StoreFontColour},
    {.rule = CheckBothImageSizes},
    {.option = "/t"_L1, .store = StoreThumbFile},
    {.rule = CheckThumbSizeGiven},
    {.option = "/w"_L1,
     .store = StoreWhole<&TCaptureJob::ThumbWidth>,
     .whenUnreadable = "Thumbnail width is not an integer value!"},
    {.option = "/h"_L1,
     .store = StoreWhole<&TCaptureJob::ThumbHeight>,
     .whenUnreadable = "Thumbnail height is not an integer value!",
     .onlyWithout = {"/w"_L1}},
    {.option = "/p"_L1,
     .store = StorePercent,
     .whenUnreadable = "Thumbnail size is not a float value!",
     .onlyWithout = {"/w"_L1, "/h"_L1}},
    {.option = "/c"_L1, .flag = &TCaptureJob::CopyClipboard},
    {.option = "/o"_L1, .flag = &TCaptureJob::OpenImage},
    {.option = "/r"_L1, .flag = &TCaptureJob::PrintImage},
    {.option = "/m"_L1, .flag = &TCaptureJob::ShowDoneMessage},
    {.option = "/s"_L1, .flag = &TCaptureJob::SuppressErrors},
    {.option = "/tc"_L1, .flag = &TCaptureJob::TrueColor},
    {.option = "/fs"_L1, .store = StoreFontSize},
    {.option = "/cf"_L1, .store = StoreWhole<&TCaptureJob::CropFull>, .whenUnreadable = kCropMessage},
    {.option = "/ct"_L1, .store = StoreWhole<&TCaptureJob::CropThumb>, .whenUnreadable = kCropMessage},
    {.option = "/dt"_L1, .store = StoreStamp},
    {.option = "/ti"_L1, .store = StoreWhole<&TCaptureJob::TimeoutSeconds>},
    {.rule = CheckTimeLimit},
    {.option = "/cdp"_L1,
     .store = StoreRemoteEngine,
     .whenUnreadable = "Remote engine \"/cdp\" must be a DevTools endpoint: ws://HOST:PORT/devtools/browser/ID or "
                       "http://HOST:PORT!"},
    {.rule = CheckRemoteAddress},
};

// Runs one step; the message of the check it failed, or nullptr.
const char* RunStep(const Step& step, Reading& reading)
{
    if (step.rule)
        return step.rule(reading);
    if (step.flag) {
        if (reading.arguments.hasFlag(step.option))
            reading.job.*step.flag = true;
        return nullptr;
    }
    for (QLatin1StringView other : step.onlyWithout)
        if (!other.isEmpty() && reading.arguments.given(other))
            return nullptr;
    const QString value = reading.arguments.value(step.option);
    if (value.isEmpty())
        return step.whenAbsent;
    if (!step.store(reading, value))
        return step.whenUnreadable;
    return nullptr;
}

// The fields that follow from the others.
void CompleteJob(TCaptureJob& job)
{
    job.SaveAsImage = true;
    // Summed in 64 bits: two large sizes must not wrap around to 0.
    job.ImageOption = std::int64_t{job.ImageWidth} + job.ImageHeight != 0 ? 2 : 0;
    job.FillWidth = job.ThumbPercent > 0 ? 2 : job.ThumbHeight > 0 ? 1 : 0;
    job.DoCropFull = job.CropFull > 0;
    job.DoCropThumb = job.CropThumb > 0;
}

}  // namespace

CommandLineReading ReadCommandLine(const QStringList& arguments, const QLocale& locale,
                                   const QString& imageFolder)
{
    if (arguments.isEmpty())
        return ShowUsage{};

    const Arguments lookup(arguments);
    Reading reading{lookup, locale, imageFolder, TCaptureJob{}, QString(), std::nullopt};
    for (const Step& step : kSteps)
        if (const char* failed = RunStep(step, reading))
            return FailedCheck{QString::fromLatin1(failed)};

    CompleteJob(reading.job);
    return ReadJob{reading.job, reading.folderToCreate, reading.remoteEngine};
}

QString OptionValue(const QStringList& arguments, QStringView name)
{
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(u'=');
        if (equals >= 0 && SameAsciiText(QStringView(argument).left(equals), name))
            return argument.mid(equals + 1);
    }
    return {};
}

QString DerivedImageFile(const QString& address, const QString& imageFolder)
{
    QString name = address;
    for (QChar& c : name)
        if (QStringView(u"/:.?&;,@!%*").contains(c))
            c = u'_';
    return imageFolder + u'/' + name + QStringLiteral(".jpg");
}

void CreateImageFolder(const ReadJob& reading)
{
    if (!reading.folderToCreate.isEmpty())
        QDir().mkpath(reading.folderToCreate);
}
