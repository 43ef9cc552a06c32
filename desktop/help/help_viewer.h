#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <memory>
#include <optional>

#include "help/chm_file.h"
#include "help/contents_file.h"

class QTreeWidget;
class QTreeWidgetItem;

// Shows a page of a help file, reading it and what it links to (style
// sheets, pictures, other pages) from the file. Pages are addressed as
// "chm:/page.html"; links to anything else go to the desktop.
class THelpPage final : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpPage(std::shared_ptr<const ChmFile> file, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void FollowLink(const QUrl& link);

    std::shared_ptr<const ChmFile> file_;
};

// The help book's own viewer, for desktops without a program for help
// files: its table of contents beside the page. Opens on the first page of
// the contents.
class THelpViewer final : public QWidget {
    Q_OBJECT
public:
    // Empty when the file is missing or is no help file.
    static THelpViewer* Open(const QString& helpFile, QWidget* owner);

    // Shows the table of contents and its first page.
    void ShowContents();

private:
    THelpViewer(ChmFile file, QWidget* owner);
    void AddEntries(const std::vector<ContentsEntry>& entries, QTreeWidgetItem* parent);

    std::shared_ptr<const ChmFile> file_;
    QTreeWidget* contents_ = nullptr;
    THelpPage* page_ = nullptr;
};
