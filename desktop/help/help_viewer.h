#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <memory>
#include <optional>

#include "help/chm_file.h"
#include "help/contents_file.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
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
// files: a tool bar (Back, Forward, Home, a search over the book's pages),
// the table of contents beside the page, following the page shown, and the
// pages a search found below it. Opens on the first page of the contents,
// which is also Home. Keys: Alt+Left and Alt+Right go back and forward,
// Alt+Home home, Ctrl+F to the search box.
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
    void SetUpToolBar();
    void GoHome();
    // The entry of the page shown becomes the current one of the contents.
    void FollowPage(const QUrl& url);
    // Lists the pages of the contents that hold every word of the text and
    // shows the first of them.
    void Search(const QString& text);
    void ShowFound(QListWidgetItem* item);

    std::shared_ptr<const ChmFile> file_;
    QTreeWidget* contents_ = nullptr;
    QListWidget* found_ = nullptr;
    THelpPage* page_ = nullptr;
    QLineEdit* search_ = nullptr;
    QUrl home_;
    // The words of the last search, looked for on the page found.
    QString searched_;
    bool following_ = false;
};
