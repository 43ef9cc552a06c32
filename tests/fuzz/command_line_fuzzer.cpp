// Pixcli's command-line reader. Whatever the arguments, it ends in the usage
// text, a failed check, or a job that keeps the promises the run relies on:
// the fields that follow from others agree with them, sizes and the time
// limit lie in their ranges, and no size the run computes from the job wraps
// around into a negative number.

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <variant>

#include "base/memory_room.h"
#include "options/command_line_reader.h"
#include "fuzz/fuzz_transport.h"
#include "options/option_values.h"
#include "output/thumb_size.h"

namespace {

bool IsColour(int value)
{
    for (const int colour : {kColourBlack, kColourRed, kColourGreen, kColourBlue, kColourYellow, kColourWhite})
        if (value == colour)
            return true;
    return false;
}

int Sign(double value)
{
    return (value > 0) - (value < 0);
}

void CheckJob(const TCaptureJob& job)
{
    FUZZ_CHECK(!job.Address.isEmpty());
    FUZZ_CHECK(!job.ImageFile.isEmpty());
    FUZZ_CHECK(job.SaveAsImage);
    FUZZ_CHECK(job.CreateThumb == !job.ThumbFile.isEmpty());

    // A positive custom size never comes without the other side.
    FUZZ_CHECK(!(job.ImageWidth > 0 && job.ImageHeight == 0) && !(job.ImageHeight > 0 && job.ImageWidth == 0));
    FUZZ_CHECK(int(job.ImageOption) == ((std::int64_t{job.ImageWidth} + job.ImageHeight != 0) ? 2 : 0));

    // One of "/w", "/h" and "/p" is read; the rule follows from it.
    const int given = (job.ThumbWidth != 0) + (job.ThumbHeight != 0) + (job.ThumbPercent != 0.0);
    FUZZ_CHECK(given <= 1);
    FUZZ_CHECK(std::isfinite(job.ThumbPercent));
    FUZZ_CHECK(job.FillWidth == (job.ThumbPercent > 0 ? 2 : job.ThumbHeight > 0 ? 1 : 0));
    FUZZ_CHECK(job.DoCropFull == (job.CropFull > 0));
    FUZZ_CHECK(job.DoCropThumb == (job.CropThumb > 0));

    // The time limit's milliseconds fit the 32-bit timer.
    FUZZ_CHECK(job.TimeoutSeconds >= 0 && job.TimeoutSeconds <= kLongestTimeLimitSeconds);
    FUZZ_CHECK(std::int64_t{job.TimeoutSeconds} * 1000 <= std::int64_t{UINT32_MAX});

    FUZZ_CHECK(job.MessageFontSize > 0);
    FUZZ_CHECK(IsColour(job.MessageBackColor) && IsColour(job.MessageFontColor));
    FUZZ_CHECK(job.StampPosition >= 0 && job.StampPosition <= 2);
    FUZZ_CHECK(job.StampFormat.isEmpty() || !job.StampFormat.trimmed().isEmpty());

    // The custom picture's bytes are computed without wrapping, or the
    // picture is refused as one that cannot exist.
    if (job.ImageWidth > 0 && job.ImageHeight > 0) {
        const std::optional<qint64> bytes = PictureBytes(job.ImageWidth, job.ImageHeight, 2);
        FUZZ_CHECK(!bytes || *bytes >= qint64(job.ImageWidth) * job.ImageHeight * 2);
    }

    // The thumbnail of any page the run can capture has the sign of the
    // size asked for: a product of positive numbers never turns negative.
    const int asked = job.FillWidth == 2   ? Sign(job.ThumbPercent)
                      : job.FillWidth == 1 ? Sign(job.ThumbHeight)
                                           : Sign(job.ThumbWidth);
    for (const auto& [width, height] :
         {std::pair{51, 51}, {1920, 1080}, {1920, 200000}, {32767, 32767}, {INT32_MAX, 51}, {51, INT32_MAX}}) {
        const ThumbSize size = ComputeThumbSize(job.FillWidth, job.ThumbWidth, job.ThumbHeight, job.ThumbPercent, width,
                                                height);
        FUZZ_CHECK(Sign(double(size.Width)) * asked >= 0 && Sign(double(size.Height)) * asked >= 0);
    }
}

// The regions the reader is used in differ in their decimal separators and
// their date and time patterns.
const QLocale& Region(std::uint8_t choice)
{
    static const QLocale regions[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::Arabic, QLocale::Egypt), QLocale::c()};
    return regions[choice % 4];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureApplication();
    return 0;
}

// The input: a byte choosing the region, then the arguments, one a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QStringList arguments = text.split(u'\n');
    if (text.isEmpty())
        arguments.clear();

    const CommandLineReading reading = ReadCommandLine(arguments, Region(data[0]), QStringLiteral("/opt/pixcli/bin"));
    if (std::holds_alternative<ShowUsage>(reading)) {
        FUZZ_CHECK(arguments.isEmpty());
    } else if (const auto* failed = std::get_if<FailedCheck>(&reading)) {
        FUZZ_CHECK(!failed->message.isEmpty());
    } else if (const auto* list = std::get_if<ReadList>(&reading)) {
        FUZZ_CHECK(!list->list.list.isEmpty());
        FUZZ_CHECK(list->list.pagesAtOnce >= 1 && list->list.pagesAtOnce <= kMostPagesAtOnce);
    } else {
        const ReadJob& read = std::get<ReadJob>(reading);
        CheckJob(read.job);
        FUZZ_CHECK(read.folderToCreate.isEmpty() || read.job.ImageFile.startsWith(read.folderToCreate + u'/'));
    }
    return 0;
}
