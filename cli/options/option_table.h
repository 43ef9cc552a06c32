#pragma once

#include <QLatin1StringView>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

#include "base/capture_job.h"
#include "base/result.h"
#include "browser/devtools/devtools_endpoint.h"
#include "options/list_shard.h"

// Pixcli's options: one row each, in the order they are read and checked.
// The rows drive the reader (the command line and every line of a list), the
// help page, the manual page's options and the shell completion. A new
// option is a new row and the field it fills.

// How an option is written.
enum class OptionKind {
    Flag,  // "/c": the name alone; "/c=1" sets nothing
    Value,  // "/u=ADDRESS": the first argument with the name counts
    RepeatableValue,  // every argument with the name counts, in their order
};

// Where the help page and the manual page list an option; in this order.
enum class OptionGroup {
    Page,
    Steering,
    Picture,
    ThumbnailAndCrops,
    AfterSaving,
    MessageImage,
    ManyPages,
};

// Which command lines an option is read from.
enum class OptionScope {
    Page,  // the command line and every line of a list
    Run,  // the command line only: the list as a whole
};

// What the shell offers after "NAME=".
enum class ValueCompletion { None, FileName };

// The options of a list run as a whole.
struct ListOptions {
    QString list;  // a file, or "-" for standard input
    int pagesAtOnce = 1;
    std::optional<ListShard> shard;  // this run's share of the list; all of it when absent
    QString reportFile;  // the contact sheet; none when empty
    QString failedFile;  // the list of failed lines; none when empty
    // The command line's page defaults, as text to append to a failed line.
    QString foldedDefaults;

    bool operator==(const ListOptions&) const = default;
};

// What the rows fill while a command line is read.
struct OptionReading {
    const QStringList& arguments;
    const QLocale& locale;
    // Where the image goes when "/i" is absent.
    const QString& imageFolder;
    TCaptureJob job;
    // "/cdp": the browser to use instead of starting one.
    std::optional<DevToolsEndpoint> remoteEngine;
    // DefaultImageFolder when ImageFile was derived from the address.
    QString folderToCreate;
    ListOptions list;
};

// Puts a value into the row's field; false when the value is unreadable.
// A flag's store is called with an empty value.
using StoreValue = bool (*)(OptionReading&, const QString& value);
// A check or a derivation on what has been read so far: nothing, or a
// failure with the message of the failed check.
using ReadingRule = Result<void> (*)(OptionReading&);

struct OptionRow {
    QLatin1StringView name{};  // "/u"
    OptionKind kind = OptionKind::Value;
    QLatin1StringView syntax{};  // the value as the help shows it: "ADDRESS"; empty for a flag
    StoreValue store = nullptr;
    QLatin1StringView help{};  // one line
    OptionGroup group = OptionGroup::Page;
    OptionScope scope = OptionScope::Page;
    ValueCompletion completion = ValueCompletion::None;

    // The checks of the row, in the order they run.
    const char* whenAbsent = nullptr;  // the message when it has no value
    const char* whenUnreadable = nullptr;  // the message on an unreadable value; without one the
        // field keeps its default
    std::array<QLatin1StringView, 2> onlyWithout{};  // read only when these have no value
    QLatin1StringView onlyWith{};  // read only when this has a value
    // Runs after the row is read (whether or not it had a value).
    ReadingRule then = nullptr;

    // The manual page's longer text, in scdoc markup; the help line when empty.
    const char* manual = nullptr;
};

// Every option of Pixcli, in the order of reading.
std::span<const OptionRow> PixcliOptionTable();

// The groups in the order they are shown, with their headings.
struct OptionGroupHeading {
    OptionGroup group;
    QLatin1StringView title;
};
std::span<const OptionGroupHeading> OptionGroupHeadings();

// "/u=ADDRESS", "/c", "/header=NAME: VALUE": an option as it is written.
QString WrittenForm(const OptionRow& row);

// The most pages a list runs at once.
inline constexpr int kMostPagesAtOnce = 64;
// The device scales "/scale" accepts.
inline constexpr double kLeastScale = 1.0;
inline constexpr double kGreatestScale = 4.0;
// The longest time limit "/ti" accepts: its milliseconds fit 32 bits.
inline constexpr int kLongestTimeLimitSeconds = 4294967;
