#include "help/help_viewer.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTextDocument>
#include <QTreeWidget>

#include "frontend/text_font.h"

namespace {

const QString kScheme = QStringLiteral("chm");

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
    : QTextBrowser(parent), file_(std::move(file))
{
    setObjectName(QStringLiteral("HelpPage"));
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &THelpPage::FollowLink);
}

QVariant THelpPage::loadResource(int type, const QUrl& name)
{
    const QUrl url = source().resolved(name);
    if (url.scheme() != kScheme)
        return QVariant();
    if (const std::optional<QByteArray> bytes = file_->Read(url.path())) {
        if (type == QTextDocument::ImageResource)
            return *bytes;
        return QString::fromUtf8(*bytes);
    }
    return QVariant();
}

void THelpPage::FollowLink(const QUrl& link)
{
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
    return new THelpViewer(std::move(*file), owner);
}

THelpViewer::THelpViewer(ChmFile file, QWidget* owner) : QWidget(owner, Qt::Window), file_(std::make_shared<const ChmFile>(std::move(file)))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pixelpress Help"));
    setFont(MsSansSerifFont(8, 96, QFont::Normal));
    resize(820, 600);

    auto* splitter = new QSplitter(this);
    contents_ = new QTreeWidget(splitter);
    contents_->setObjectName(QStringLiteral("HelpContents"));
    contents_->setHeaderHidden(true);
    page_ = new THelpPage(file_, splitter);
    splitter->addWidget(contents_);
    splitter->addWidget(page_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    const QString contentsPath = ContentsPath(*file_);
    if (!contentsPath.isEmpty())
        AddEntries(ParseContentsFile(file_->Read(contentsPath).value_or(QByteArray())), nullptr);
    contents_->expandAll();
    connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !item->data(0, Qt::UserRole).toString().isEmpty())
            page_->setSource(PageUrl(item->data(0, Qt::UserRole).toString()));
    });
}

void THelpViewer::AddEntries(const std::vector<ContentsEntry>& entries, QTreeWidgetItem* parent)
{
    for (const ContentsEntry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, entry.name);
        item->setData(0, Qt::UserRole, entry.local);
        AddEntries(entry.children, item);
    }
}

void THelpViewer::ShowContents()
{
    if (contents_->topLevelItemCount() > 0) {
        contents_->setCurrentItem(contents_->topLevelItem(0));
        page_->setSource(PageUrl(contents_->topLevelItem(0)->data(0, Qt::UserRole).toString()));
    } else {
        page_->setSource(PageUrl(QStringLiteral("index.html")));
    }
    show();
    raise();
    activateWindow();
}
