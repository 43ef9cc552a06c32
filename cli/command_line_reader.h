#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

#include "base/capture_job.h"
#include "browser/devtools_endpoint.h"

// The longest time limit "/ti" accepts: its milliseconds fit 32 bits.
inline constexpr int kLongestTimeLimitSeconds = 4294967;

// Pixcli was started without any argument.
struct ShowUsage {};

// The first check that failed; later options were neither read nor tested.
struct FailedCheck {
    QString message;
};

// Every check passed.
struct ReadJob {
    TCaptureJob job;
    // DefaultImageFolder when ImageFile was derived from the address, else
    // empty. Reading creates nothing; the run creates it (CreateImageFolder).
    QString folderToCreate;
    // "/cdp": the browser to use instead of starting one.
    std::optional<DevToolsEndpoint> remoteEngine;
};

using CommandLineReading = std::variant<ShowUsage, FailedCheck, ReadJob>;

// Reads Pixcli's arguments (as the shell split them, without the program's
// own name) into a job. `locale` supplies the decimal separator of "/p" and the
// stamp's date and time formats; `imageFolder` is the DefaultImageFolder, where
// the image goes when "/i" is absent.
CommandLineReading ReadCommandLine(const QStringList& arguments, const QLocale& locale,
                                   const QString& imageFolder);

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
