/*
 * Runs up to two xdg-mime processes in turn, each with its own deadline, and hands one yes or no
 * to the caller. Start asks for the file's type and, from that answer, for the type's default
 * program. Every way out, good or bad, leads through Finish, which clears the state before it
 * calls back. process_ names the process whose signals still count.
 */
#include "help/desktop_program.h"

namespace {

// A fixed program path: neither PATH nor any input chooses what runs.
const char* const kXdgMime = "/usr/bin/xdg-mime";
// Each question: xdg-mime may ask the desktop's own tools.
constexpr int kDeadlineMs = 10000;

}  // namespace

TDesktopProgramQuery::TDesktopProgramQuery(QObject* parent) : QObject(parent)
{
    deadline_.setSingleShot(true);
    deadline_.setInterval(kDeadlineMs);
    connect(&deadline_, &QTimer::timeout, this, [this] { Finish(false); });
}

bool TDesktopProgramQuery::Start(const QString& file, Answer answer)
{
    if (Running())
        return false;
    answer_ = std::move(answer);
    Run({QStringLiteral("query"), QStringLiteral("filetype"), file}, [this](const QString& type) {
        // Some tools add parameters ("; charset=binary").
        const QString mimeType = type.section(u';', 0, 0).trimmed();
        if (mimeType.isEmpty() || !mimeType.contains(u'/')) {
            Finish(false);
            return;
        }
        Run({QStringLiteral("query"), QStringLiteral("default"), mimeType},
            [this](const QString& program) { Finish(!program.trimmed().isEmpty()); });
    });
    return true;
}

void TDesktopProgramQuery::Run(const QStringList& arguments, std::function<void(const QString& output)> next)
{
    auto* process = new QProcess(this);
    process_ = process;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A process that fails to start sends no finished signal, so this case needs its own way
        // to Finish.
        if (error == QProcess::FailedToStart && process == process_)
            Finish(false);
    });
    connect(process, &QProcess::finished, this,
            [this, process, next = std::move(next)](int exitCode, QProcess::ExitStatus status) {
                if (process != process_)
                    return;
                const QString output = QString::fromLocal8Bit(process->readAllStandardOutput());
                // Cleared before next runs, since next may start the second process and store it
                // here. It also keeps Finish from killing a process that has already ended.
                process_ = nullptr;
                process->deleteLater();
                if (status != QProcess::NormalExit || exitCode != 0)
                    Finish(false);
                else
                    next(output);
            });
    // Restarted for each process, so a query of two questions can take up to twice kDeadlineMs.
    deadline_.start();
    process->start(QString::fromLatin1(kXdgMime), arguments);
}

void TDesktopProgramQuery::Finish(bool found)
{
    deadline_.stop();
    if (QProcess* process = process_) {
        process_ = nullptr;
        process->disconnect(this);
        // Killed and reaped without waiting: QProcess reaps it when it ends.
        process->kill();
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        // A process that never started will not send finished, so it is deleted from here.
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
    }
    // Moved out before the call, with process_ already null, so the callback may start a new query
    // at once without its answer being overwritten.
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (answer)
        answer(found);
}
