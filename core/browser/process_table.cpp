/*
 * Lists the processes found under /proc and counts the live ones of a group, reading the table
 * afresh for each count.
 */
#include "browser/process_table.h"

#include <QDir>
#include <QFile>

std::vector<ProcessEntry> ProcessTable()
{
    std::vector<ProcessEntry> table;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(proc.filePath(name + "/stat"));
        // A process may end between the listing and this open; it is then left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid pgrp ...; comm may hold spaces and brackets.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        // Two characters on from the bracket the state begins: "7 (a b) S 1 7" gives S, 1, 7.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // Z and X mark processes that have ended but are still listed.
        if (fields.size() > 2)
            table.push_back({pid, fields[1].toLongLong(), fields[2].toLongLong(), fields[0] != "Z" && fields[0] != "X"});
    }
    return table;
}

int LiveProcessesInGroup(qint64 group)
{
    int count = 0;
    for (const ProcessEntry& entry : ProcessTable())
        count += entry.group == group && entry.alive;
    return count;
}
