#include "browser/engine/process_table.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Read with plain system calls: the reaper asks from the event loop, where a
// scan must take a millisecond or two, not a hundred.
std::vector<ProcessEntry> ProcessTable()
{
    std::vector<ProcessEntry> table;
    DIR* const proc = ::opendir("/proc");
    if (!proc)
        return table;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%lld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char line[1024];
        const ssize_t size = ::read(fd, line, sizeof line - 1);
        ::close(fd);
        if (size <= 0)
            continue;
        line[size] = '\0';
        // pid (comm) state ppid pgrp ...; comm may hold spaces and brackets.
        const char* const close = std::strrchr(line, ')');
        if (!close || close[1] != ' ' || close[2] == '\0')
            continue;
        const char state = close[2];
        char* next = nullptr;
        const long long parent = std::strtoll(close + 3, &next, 10);
        const long long group = std::strtoll(next, nullptr, 10);
        table.push_back({pid, parent, group, state != 'Z' && state != 'X'});
    }
    ::closedir(proc);
    return table;
}

int LiveProcessesInGroup(qint64 group)
{
    int count = 0;
    for (const ProcessEntry& entry : ProcessTable())
        count += entry.group == group && entry.alive;
    return count;
}
