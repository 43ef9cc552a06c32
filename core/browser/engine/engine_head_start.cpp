/*
 * Keeps one engine started ahead of need and hands it to the first matching request. Start
 * publishes its object through current; StartEngineProcess finds it there and moves the process
 * out, after which Drop has nothing left to end.
 */
#include "browser/engine/engine_head_start.h"

#include "base/capture_error.h"
#include "browser/engine/chromium_process.h"

namespace {

EngineHeadStart* current = nullptr;

}  // namespace

EngineHeadStart::~EngineHeadStart()
{
    Drop();
}

void EngineHeadStart::Start(const QStringList& candidates, const QStringList& flags)
{
    Drop();
    const QString program = ChromiumProcess::Locate(candidates);
    if (program.isEmpty())
        return;
    try {
        process_ = std::make_unique<ChromiumProcess>(program, flags);
    } catch (const CaptureError&) {
        return;
    }
    flags_ = flags;
    current = this;
}

void EngineHeadStart::Drop()
{
    if (current == this)
        current = nullptr;
    process_.reset();
}

std::unique_ptr<ChromiumProcess> StartEngineProcess(const QString& program, const QStringList& extraFlags)
{
    // A set current always has a process, as Start sets it last and taking or dropping clears it.
    // The flags must match in order as well.
    if (current && current->process_->Program() == program && current->flags_ == extraFlags
        && !current->process_->HasExited()) {
        std::unique_ptr<ChromiumProcess> process = std::move(current->process_);
        current = nullptr;
        process->WatchErrors();
        return process;
    }
    return std::make_unique<ChromiumProcess>(program, extraFlags);
}
