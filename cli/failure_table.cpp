#include "failure_table.h"

#include <iterator>

#include "exit_code.h"
#include "frontend/failure_texts.h"

namespace {

using K = TFailureKind;
using S = TFailureShown;

// Every failure ends the run; "/s" only silences failed writes and turns a
// too-small page into a message image.
constexpr TFailureRow kFailureTable[] = {
    {K::Start, S::MessageImageBeforeOutput, S::MessageImageBeforeOutput, kExitRunFailed},
    {K::Navigation, S::MessageImage, S::MessageImage, kExitRunFailed},
    {K::TimeLimit, S::MessageImage, S::MessageImage, kExitRunFailed},
    {K::EngineLost, S::MessageImageBeforeOutput, S::MessageImageBeforeOutput, kExitRunFailed},
    {K::NoDocument, S::MessageImageWithoutTimeLimit, S::MessageImageWithoutTimeLimit, kExitRunFailed},
    {K::Capture, S::MessageImageBeforeOutput, S::MessageImageBeforeOutput, kExitRunFailed},
    {K::SizeCheck, S::ErrorBox, S::MessageImage, kExitRunFailed},
    {K::UnsupportedExtension, S::MessageImage, S::MessageImage, kExitRunFailed},
    {K::Write, S::FailureBox, S::ErrorLine, kExitRunFailed},
    {K::Output, S::FailureBox, S::FailureBox, kExitRunFailed},
    {K::Stopped, S::FailureBox, S::FailureBox, kExitRunFailed},
    // A selector the engine cannot read: an unusable command line.
    {K::Request, S::ErrorBox, S::ErrorBox, kExitUnusableCommandLine},
};

static_assert(RowsFollowTheKinds(kFailureTable));

}  // namespace

const TFailureRow& PixcliFailureRow(TFailureKind kind)
{
    return kFailureTable[size_t(kind)];
}

QString PixcliFailureText(const TCaptureFailure& failure, TFailureShown shown)
{
    // Filled in one pass: a "%1" in the address stays as it is.
    if (failure.Kind == TFailureKind::Navigation)
        return QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: %2.")
            .arg(failure.Url, QString::number(failure.StatusCode));
    if (failure.Kind == TFailureKind::SizeCheck && shown == TFailureShown::ErrorBox)
        return SizeCheckBoxText();
    return failure.Text;
}
