#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <variant>

#include "base/capture_job.h"
#include "browser/devtools/devtools_endpoint.h"
#include "options/option_table.h"

// Pixcli was started without any argument.
struct ShowUsage {
    bool operator==(const ShowUsage&) const = default;
};

// The first check that failed; later options were neither read nor tested.
struct FailedCheck {
    QString message;
    // The command line asked for a list, where no box is ever shown.
    bool forList = false;

    bool operator==(const FailedCheck&) const = default;
};

// Every check passed: one page to capture.
struct ReadJob {
    TCaptureJob job;
    // DefaultImageFolder when ImageFile was derived from the address, else
    // empty. Reading creates nothing; the run creates it (CreateImageFolder).
    QString folderToCreate;
    // "/cdp": the browser to use instead of starting one.
    std::optional<DevToolsEndpoint> remoteEngine;

    bool operator==(const ReadJob&) const = default;
};

// Every check passed: a list of pages, each line read later with the
// command line's options as its defaults.
struct ReadList {
    ListOptions list;
    // "/cdp" of the command line: the browser every page uses, if given.
    std::optional<DevToolsEndpoint> remoteEngine;

    bool operator==(const ReadList&) const = default;
};

using CommandLineReading = std::variant<ShowUsage, FailedCheck, ReadJob, ReadList>;

// Reads Pixcli's arguments (as the shell split them, without the program's
// own name) by the option table. `locale` supplies the decimal separator of
// "/p" and the stamp's date and time formats; `imageFolder` is the
// DefaultImageFolder, where the image goes when "/i" is absent. With "/l" the
// command line's options are checked as the defaults of every line.
CommandLineReading ReadCommandLine(const QStringList& arguments, const QLocale& locale, const QString& imageFolder);

// Reads one line of a list, its own arguments followed by the command line's
// (the defaults, which the line's own options win over). Options of the list
// as a whole ("/l", "/j") are not read from it.
std::variant<FailedCheck, ReadJob> ReadListLine(const QStringList& arguments, const QLocale& locale,
                                                const QString& imageFolder);

// The reader itself, on any table of rows in the order of reading: the rows
// of scope, then the fields that follow from the others. Nothing when every
// check passed; else the failure with the message of the first that failed.
Result<void> ReadOptions(std::span<const OptionRow> rows, OptionScope scope, OptionReading& reading);

// The value of the first argument named name (without regard to letter
// case); empty when there is none, or when its value is empty.
QString OptionValue(const QStringList& arguments, QStringView name);

// The image file named after the address when "/i" is absent: always JPEG, in
// imageFolder, with the characters that would make it a path or an extension
// replaced by "_".
QString DerivedImageFile(const QString& address, const QString& imageFolder);

// Creates the folder a derived image name points into, with missing parents.
// A failure is not reported here: writing the image fails later and says so.
void CreateImageFolder(const ReadJob& reading);
