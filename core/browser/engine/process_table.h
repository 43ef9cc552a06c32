#pragma once

#include <QtGlobal>

#include <vector>

// A process as /proc shows it.
struct ProcessEntry {
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 group = 0;
    bool alive = false;  // neither a zombie nor dead
};
std::vector<ProcessEntry> ProcessTable();

// How many processes of the process group are alive; zombies waiting for
// their new parent to reap them do not count.
int LiveProcessesInGroup(qint64 group);
