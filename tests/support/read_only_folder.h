#pragma once

#include <QFileDevice>
#include <QString>

// Makes a folder one that no file can be created in or renamed into, for as
// long as it lives, and then writable again. Permissions do not stop root, so
// for root the folder is marked immutable (a file system that has no such
// mark leaves the folder writable: IsReadOnly tells, and the test skips).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path);
    ~ReadOnlyFolder();

    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a file really cannot be created there now.
    bool IsReadOnly() const;
    // Makes it writable again before the end of its life.
    void Release();

private:
    QString path_;
    bool immutable_ = false;
    bool chmodded_ = false;
    QFileDevice::Permissions old_;
};
