#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

// The folders of the capture core form layers: base below everything, the
// steps above it, the output stage and the renderer on top. A folder that
// includes from a folder which includes it back would tie the two into one
// piece, so the include lines of core/ must form no circle between folders
// (a subfolder counts as a folder of its own); and the core, which both
// programs link, uses no widgets. The browser control is built in layers of
// its own, each a subfolder that includes only from the ones beneath it:
// devtools <- engine <- page <- prepare <- the control in browser/ itself.
namespace {

struct IncludeLine {
    QString file;  // relative to core/
    QString line;  // as written
    QString target;  // the name between the quotes or brackets
};

using FolderGraph = std::map<QString, std::map<QString, IncludeLine>>;

QDir CoreFolder()
{
    return QDir(QStringLiteral(PIX_SOURCE_DIR "/core"));
}

std::vector<IncludeLine> ReadCoreIncludes()
{
    const QDir core = CoreFolder();
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*["<]([^">]+)[">])"));
    std::vector<IncludeLine> lines;
    QDirIterator files(core.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (const auto match = include.match(line); match.hasMatch())
                lines.push_back({core.relativeFilePath(path), line, match.captured(1)});
        }
    }
    return lines;
}

// The folder of a file or an include target, relative to core/: a bare name
// is a neighbour in the including file's folder.
QString FolderOf(const QString& name, const QString& neighbour)
{
    return name.contains(u'/') ? name.section(u'/', 0, -2) : neighbour;
}

QStringList CoreFolders()
{
    QStringList folders;
    QDirIterator dirs(CoreFolder().path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        folders << CoreFolder().relativeFilePath(dirs.next());
    return folders;
}

FolderGraph FolderIncludes(const std::vector<IncludeLine>& lines)
{
    const QStringList folders = CoreFolders();
    FolderGraph graph;
    for (const IncludeLine& include : lines) {
        const QString from = FolderOf(include.file, QString());
        const QString to = FolderOf(include.target, from);
        if (to != from && folders.contains(to))
            graph[from].try_emplace(to, include);
    }
    return graph;
}

// The browser control's layers, lowest first.
const QStringList& BrowserLayers()
{
    static const QStringList layers{QStringLiteral("browser/devtools"), QStringLiteral("browser/engine"),
                                    QStringLiteral("browser/page"), QStringLiteral("browser/prepare"),
                                    QStringLiteral("browser")};
    return layers;
}

// The include lines by which a layer of the browser control reaches one above it.
std::vector<IncludeLine> UpwardIncludes(const std::vector<IncludeLine>& lines)
{
    std::vector<IncludeLine> upward;
    for (const IncludeLine& include : lines) {
        const QString from = FolderOf(include.file, QString());
        const auto fromLayer = BrowserLayers().indexOf(from);
        const auto toLayer = BrowserLayers().indexOf(FolderOf(include.target, from));
        if (fromLayer >= 0 && toLayer > fromLayer)
            upward.push_back(include);
    }
    return upward;
}

// The class headers of Qt Widgets (QWidget, QMessageBox...), without those
// that Qt Gui or Core provide as well.
QSet<QString> WidgetsHeaders()
{
    const QDir qt(QLibraryInfo::path(QLibraryInfo::HeadersPath));
    const auto classHeaders = [&qt](const char* module) {
        const QStringList names =
            QDir(qt.filePath(QString::fromLatin1(module))).entryList({QStringLiteral("Q*")}, QDir::Files);
        return QSet<QString>(names.begin(), names.end());
    };
    QSet<QString> widgets = classHeaders("QtWidgets");
    for (const char* other : {"QtCore", "QtGui", "QtPrintSupport"})
        widgets.subtract(classHeaders(other));
    return widgets;
}

// The first circle found, as the include lines that close it; empty when none.
std::vector<IncludeLine> FindCircle(const FolderGraph& graph)
{
    std::set<QString> done;
    std::vector<QString> path;
    std::vector<IncludeLine> circle;
    std::function<bool(const QString&)> visit = [&](const QString& folder) {
        const auto onPath = std::find(path.begin(), path.end(), folder);
        if (onPath != path.end()) {
            for (auto it = onPath; it != path.end(); ++it) {
                const auto next = std::next(it) == path.end() ? folder : *std::next(it);
                circle.push_back(graph.at(*it).at(next));
            }
            return true;
        }
        if (done.contains(folder))
            return false;
        path.push_back(folder);
        if (const auto edges = graph.find(folder); edges != graph.end())
            for (const auto& [to, line] : edges->second)
                if (visit(to))
                    return true;
        path.pop_back();
        done.insert(folder);
        return false;
    };
    for (const auto& [folder, edges] : graph)
        if (visit(folder))
            break;
    return circle;
}

TEST(CoreIncludeLayers, NoFolderIncludesFromAFolderThatIncludesItBack)
{
    const FolderGraph graph = FolderIncludes(ReadCoreIncludes());
    ASSERT_FALSE(graph.empty()) << "no include lines read under " PIX_SOURCE_DIR "/core";
    const auto circle = FindCircle(graph);
    std::string shown;
    for (const auto& step : circle)
        shown += "\n  " + step.file.toStdString() + ": " + step.line.toStdString();
    EXPECT_TRUE(circle.empty()) << "the folders of core/ include each other in a circle:" << shown;
}

// Both programs link the core; only the front ends may use widgets.
TEST(CoreIncludeLayers, CoreIncludesNoWidgetsAndNothingOfTheFrontEnds)
{
    const QSet<QString> widgets = WidgetsHeaders();
    ASSERT_TRUE(widgets.contains(QStringLiteral("QWidget"))) << "Qt's Widgets headers not found";
    const QStringList frontEnds{QStringLiteral("frontend/"), QStringLiteral("cli/"), QStringLiteral("desktop/")};
    for (const IncludeLine& include : ReadCoreIncludes()) {
        const bool widget = include.target.startsWith(QStringLiteral("QtWidgets")) || widgets.contains(include.target);
        const bool frontEnd = std::any_of(frontEnds.begin(), frontEnds.end(), [&include](const QString& folder) {
            return include.target.startsWith(folder);
        });
        EXPECT_FALSE(widget || frontEnd) << include.file.toStdString() << ": " << include.line.toStdString();
    }
}

TEST(CoreIncludeLayers, BrowserLayersIncludeOnlyFromTheLayersBeneath)
{
    for (const QString& layer : BrowserLayers())
        ASSERT_TRUE(CoreFolder().exists(layer)) << "core/" << layer.toStdString() << " is missing";
    for (const IncludeLine& include : UpwardIncludes(ReadCoreIncludes()))
        ADD_FAILURE() << include.file.toStdString() << " reaches a layer above its own: " << include.line.toStdString();
}

// core/browser/ itself holds only the control, which the renderer uses; each
// layer says in its README what it holds and what it may include.
TEST(CoreIncludeLayers, BrowserFolderHoldsTheControlAndItsLayersEachWithAReadme)
{
    const QDir browser(CoreFolder().filePath(QStringLiteral("browser")));
    const QStringList control{QStringLiteral("README.md"), QStringLiteral("browser_control.h"),
                              QStringLiteral("web_browser.cpp"), QStringLiteral("web_browser.h")};
    for (const QString& file : browser.entryList(QDir::Files))
        EXPECT_TRUE(control.contains(file))
            << "core/browser/" << file.toStdString() << " belongs in one of the layers' folders";
    for (const QString& layer : BrowserLayers())
        EXPECT_TRUE(CoreFolder().exists(layer + QStringLiteral("/README.md")))
            << "core/" << layer.toStdString() << " has no README.md";
}

TEST(CoreIncludeLayers, FindsACircleBetweenTwoFolders)
{
    FolderGraph graph;
    graph[QStringLiteral("base")][QStringLiteral("output")] = {QStringLiteral("base/a.h"), QString(), QString()};
    graph[QStringLiteral("output")][QStringLiteral("render")] = {QStringLiteral("output/b.h"), QString(), QString()};
    graph[QStringLiteral("render")][QStringLiteral("base")] = {QStringLiteral("render/c.h"), QString(), QString()};
    EXPECT_EQ(FindCircle(graph).size(), 3u);
    graph.erase(QStringLiteral("render"));
    EXPECT_TRUE(FindCircle(graph).empty());
}

TEST(CoreIncludeLayers, FindsAnIncludeThatReachesALayerAbove)
{
    const auto line = [](const char* file, const char* target) {
        return IncludeLine{QString::fromLatin1(file), QString(), QString::fromLatin1(target)};
    };
    const auto upward = UpwardIncludes({
        line("browser/engine/a.cpp", "browser/devtools/b.h"),  // down: allowed
        line("browser/page/c.cpp", "d.h"),  // a neighbour
        line("browser/web_browser.cpp", "browser/prepare/e.h"),  // the control uses every layer
        line("browser/devtools/f.cpp", "browser/page/g.h"),  // up
        line("browser/prepare/h.cpp", "browser/browser_control.h"),  // up to the control
        line("render/i.cpp", "browser/page/j.h"),  // not a layer of the control
    });
    ASSERT_EQ(upward.size(), 2u);
    EXPECT_EQ(upward[0].file, QStringLiteral("browser/devtools/f.cpp"));
    EXPECT_EQ(upward[1].file, QStringLiteral("browser/prepare/h.cpp"));
}

}  // namespace
