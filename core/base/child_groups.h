#pragma once

#include <sys/types.h>

// The process groups of child processes that must never outlive the program
// (the web engine and its helpers), kept where a signal handler can reach
// them: a program that has to end at once still kills them first.
void RegisterChildGroup(pid_t group) noexcept;
void UnregisterChildGroup(pid_t group) noexcept;

// Sends SIGKILL to every registered group. Async-signal-safe.
void KillChildGroups() noexcept;
