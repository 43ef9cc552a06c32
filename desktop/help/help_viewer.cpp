/*
 * Shows a help book in a window with a contents tree, a list of search results and a page browser.
 * Page addresses take the form of "chm" URLs, which THelpPage resolves and reads from the shared
 * ChmFile. Choosing a tree entry sets the page, and a page change selects the matching entry in
 * turn; following_ breaks that loop. Search reads the pages named in the tree and opens the first
 * hit.
 */
#include "help/help_viewer.h"

#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

#include "frontend/text_font.h"

namespace {

const QString kScheme = QStringLiteral("chm");

// Makes the one form of address that pages are loaded and compared by: "index.html#top" becomes
// the path "/index.html" with the fragment "top". The anchor is split off by hand because setPath
// would take "#" as part of the path.
QUrl PageUrl(const QString& local)
{
    const QString path = local.startsWith(u'/') ? local : u'/' + local;
    QUrl url;
    url.setScheme(kScheme);
    const qsizetype anchor = path.indexOf(u'#');
    url.setPath(anchor < 0 ? path : path.left(anchor));
    if (anchor >= 0)
        url.setFragment(path.mid(anchor + 1));
    return url;
}

// The name of the table of contents inside the help file.
QString ContentsPath(const ChmFile& file)
{
    for (const QString& path : file.Paths())
        if (path.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive))
            return path;
    return QString();
}

}  // namespace

THelpPage::THelpPage(std::shared_ptr<const ChmFile> file, QWidget* parent)
    : QTextBrowser(parent),
      file_(std::move(file))
{
    setObjectName(QStringLiteral("HelpPage"));
    // The browser then only reports clicks, and FollowLink alone decides where a link leads.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &THelpPage::FollowLink);
}

QVariant THelpPage::loadResource(int type, const QUrl& name)
{
    // Pages name their pictures relative to themselves: "pic.gif" on the page "/a/b.html" is read
    // as "/a/pic.gif". An absolute URL stays as it is.
    const QUrl url = source().resolved(name);
    if (url.scheme() != kScheme)
        return QVariant();
    if (const std::optional<QByteArray> bytes = file_->Read(url.path())) {
        // Pictures go back as raw bytes for Qt to decode; everything else is taken as UTF-8 text.
        if (type == QTextDocument::ImageResource)
            return *bytes;
        return QString::fromUtf8(*bytes);
    }
    return QVariant();
}

void THelpPage::FollowLink(const QUrl& link)
{
    // A bare "#anchor" resolves to the current page with that fragment, so it stays in the
    // browser. Links with another scheme go to the desktop.
    const QUrl url = source().resolved(link);
    if (url.scheme() == kScheme)
        setSource(url);
    else
        QDesktopServices::openUrl(url);
}

THelpViewer* THelpViewer::Open(const QString& helpFile, QWidget* owner)
{
    std::optional<ChmFile> file = ChmFile::Open(helpFile);
    if (!file)
        return nullptr;
    // The owner deletes the viewer, or the viewer deletes itself on closing, so a caller that
    // keeps the pointer must guard it.
    return new THelpViewer(std::move(*file), owner);
}

THelpViewer::THelpViewer(ChmFile file, QWidget* owner)
    : QWidget(owner, Qt::Window),
      file_(std::make_shared<const ChmFile>(std::move(file)))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pixelpress Help"));
    setFont(MsSansSerifFont(8, 96, QFont::Normal));
    resize(820, 600);

    auto* splitter = new QSplitter(this);
    auto* left = new QSplitter(Qt::Vertical, splitter);
    contents_ = new QTreeWidget(left);
    contents_->setObjectName(QStringLiteral("HelpContents"));
    contents_->setHeaderHidden(true);
    found_ = new QListWidget(left);
    found_->setObjectName(QStringLiteral("HelpFound"));
    found_->hide();
    page_ = new THelpPage(file_, splitter);
    splitter->addWidget(left);
    splitter->addWidget(page_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});

    // Needs page_, whose history signals and slots the buttons are connected to.
    SetUpToolBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(findChild<QToolBar*>(QStringLiteral("HelpToolBar")));
    layout->addWidget(splitter);

    const QString contentsPath = ContentsPath(*file_);
    // The tree is filled before the signals below are connected, so building it loads no page. An
    // unreadable contents file leaves it empty.
    if (!contentsPath.isEmpty())
        AddEntries(ParseContentsFile(file_->Read(contentsPath).value_or(QByteArray())), nullptr);
    contents_->expandAll();
    // Home is the page of the first entry, or "index.html" when the book has no contents.
    home_ = PageUrl(contents_->topLevelItemCount() > 0 ? contents_->topLevelItem(0)->data(0, Qt::UserRole).toString()
                                                       : QStringLiteral("index.html"));
    connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Entries without a page are mere headings and leave the shown page alone. following_ is
        // set while FollowPage moves the selection to match a page already shown.
        if (!following_ && item && !item->data(0, Qt::UserRole).toString().isEmpty())
            page_->setSource(PageUrl(item->data(0, Qt::UserRole).toString()));
    });
    connect(page_, &QTextBrowser::sourceChanged, this, &THelpViewer::FollowPage);
    connect(found_, &QListWidget::itemActivated, this, &THelpViewer::ShowFound);
    connect(found_, &QListWidget::itemClicked, this, &THelpViewer::ShowFound);
}

void THelpViewer::SetUpToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto action = [this, bar](const char* name, QStyle::StandardPixmap icon, const QString& text,
                                    const QKeySequence& keys) {
        QAction* added = bar->addAction(style()->standardIcon(icon), text);
        added->setObjectName(QString::fromLatin1(name));
        added->setShortcut(keys);
        // The "&" only marks the access key in the label, so "&Back" gives a tip such as "Back
        // (Alt+Left)".
        added->setToolTip(
            QStringLiteral("%1 (%2)").arg(QString(text).remove(u'&'), keys.toString(QKeySequence::NativeText)));
        return added;
    };
    QAction* back = action("HelpBack", QStyle::SP_ArrowBack, QStringLiteral("&Back"),
                           QKeySequence(Qt::ALT | Qt::Key_Left));
    QAction* forward = action("HelpForward", QStyle::SP_ArrowForward, QStringLiteral("&Forward"),
                              QKeySequence(Qt::ALT | Qt::Key_Right));
    QAction* home = action("HelpHome", QStyle::SP_DirHomeIcon, QStringLiteral("&Home"),
                           QKeySequence(Qt::ALT | Qt::Key_Home));
    // Nothing has been visited yet; from here on the page's own signals switch the two buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, page_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, page_, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, &THelpViewer::GoHome);
    connect(page_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(page_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("HelpSearch"));
    search_->setPlaceholderText(QStringLiteral("Search the help (Ctrl+F)"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(220);
    bar->addWidget(search_);
    connect(search_, &QLineEdit::returnPressed, this, [this] { Search(search_->text()); });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
}

// Adds the entries under parent, or at the top level when it is null, and calls itself for their
// children. The page address is kept in the item's user data, where selection, FollowPage and
// Search read it.
void THelpViewer::AddEntries(const std::vector<ContentsEntry>& entries, QTreeWidgetItem* parent)
{
    for (const ContentsEntry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, entry.name);
        item->setData(0, Qt::UserRole, entry.local);
        AddEntries(entry.children, item);
    }
}

void THelpViewer::GoHome()
{
    page_->setSource(home_);
}

void THelpViewer::FollowPage(const QUrl& url)
{
    // The entry of the page and its anchor, else of the page alone.
    QTreeWidgetItem* best = nullptr;
    // An exact match of page and anchor ends the walk; the first entry for the page without an
    // anchor is kept meanwhile. For "/a.html#two" with the entries "a.html", "a.html#one" and
    // "a.html#two", the first is kept, the second passed over and the third chosen. With
    // "a.html#one" alone nothing matches, and the selection stays.
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        const QUrl entry = PageUrl((*it)->data(0, Qt::UserRole).toString());
        if (entry.path().compare(url.path(), Qt::CaseInsensitive) != 0)
            continue;
        if (entry.fragment() == url.fragment()) {
            best = *it;
            break;
        }
        if (!best && !entry.hasFragment())
            best = *it;
    }
    if (!best || best == contents_->currentItem())
        return;
    // Without the flag, selecting an entry that names the page alone would set the source again
    // and lose the anchor just followed.
    following_ = true;
    contents_->setCurrentItem(best);
    following_ = false;
}

void THelpViewer::Search(const QString& text)
{
    found_->clear();
    // Runs of white space shrink to one space and the ends are trimmed, so the split below yields
    // no empty words.
    searched_ = text.simplified();
    if (searched_.isEmpty()) {
        found_->hide();
        return;
    }
    const QStringList words = searched_.split(u' ');
    // Several entries may point to anchors of one page. The page is read once and listed under the
    // title of its first entry.
    QSet<QString> seen;
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        const QUrl url = PageUrl((*it)->data(0, Qt::UserRole).toString());
        if (url.path().isEmpty() || seen.contains(url.path()))
            continue;
        seen.insert(url.path());
        QTextDocument document;
        // Searching the plain text keeps tags and attributes from matching. A page that cannot be
        // read becomes an empty document, which holds none of the words.
        document.setHtml(QString::fromUtf8(file_->Read(url.path()).value_or(QByteArray())));
        const QString plain = document.toPlainText();
        // Every word must occur somewhere on the page, in any order and also inside longer words:
        // "print" matches "Printer".
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString& word) { return plain.contains(word, Qt::CaseInsensitive); })) {
            auto* item = new QListWidgetItem((*it)->text(0), found_);
            item->setData(Qt::UserRole, QUrl(url.adjusted(QUrl::RemoveFragment)));
        }
    }
    if (found_->count() == 0) {
        auto* none = new QListWidgetItem(QStringLiteral("No page holds \u201c%1\u201d.").arg(searched_), found_);
        // Without flags the message cannot be selected or activated, and the check below tells it
        // from a real result.
        none->setFlags(Qt::NoItemFlags);
    }
    found_->show();
    if (QListWidgetItem* first = found_->item(0); first && first->flags() != Qt::NoItemFlags) {
        found_->setCurrentItem(first);
        ShowFound(first);
    }
}

// The page, with the first place that holds the first word marked.
void THelpViewer::ShowFound(QListWidgetItem* item)
{
    // The row that says nothing was found carries no URL, so it ends here as a null item does.
    const QUrl url = item ? item->data(Qt::UserRole).toUrl() : QUrl();
    if (url.isEmpty())
        return;
    page_->setSource(url);
    // The find below searches forward from the cursor, which may stand further down when this page
    // was already shown.
    page_->moveCursor(QTextCursor::Start);
    page_->find(searched_.section(u' ', 0, 0));
}

void THelpViewer::ShowContents()
{
    if (contents_->topLevelItemCount() > 0)
        contents_->setCurrentItem(contents_->topLevelItem(0));
    // Selecting the first entry loads nothing when it was already current, so the home page is set
    // in either case.
    GoHome();
    show();
    // The viewer may already be open behind other windows, where show alone would not bring it
    // forward.
    raise();
    activateWindow();
}
