#pragma once

#include <QString>

#include <vector>

#include "options/option_table.h"

// The files a list run reads and writes of its own (the list, the contact
// sheet, its folder of previews, the failed list), so that none of them is
// written over another, nor over a page's picture.
class TRunFiles {
public:
    explicit TRunFiles(const ListOptions& options);

    // Why two of the run's files are one (a message naming both), or empty.
    QString Clash() const;
    // Why a page may not write path (a message naming it), or empty.
    QString ClashWithPage(const QString& path) const;

private:
    struct File {
        QString role;
        QString path;
        QString identity;
    };
    std::vector<File> files_;
};

// What tells two names of one file apart from two files: its device and
// inode where it exists (also through links), the absolute, normalised path
// (of what a link names) where it does not; empty for a device or a FIFO,
// which is written into and so never destroyed.
QString FileIdentity(const QString& path);
