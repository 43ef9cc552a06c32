#pragma once

#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

// Ends engines that are no longer used without ever waiting for them on the
// caller's thread. The engine's process group is killed at once; its
// processes are reaped from the event loop, and its profile folder is removed
// once nothing runs in it any more. Whatever is still left when the program
// ends (or when there is no event loop) is reaped then, with a bounded wait.
namespace EngineReaper {

// Takes over the process group led by group and its profile folder.
void Retire(pid_t group, std::unique_ptr<QTemporaryDir> profile);

// Retired engines not yet gone.
int Pending();

// Reaps what is left, waiting at most deadlineMs for it to go; the profile
// folders are removed whatever happens.
void ReapAll(int deadlineMs);

}  // namespace EngineReaper
