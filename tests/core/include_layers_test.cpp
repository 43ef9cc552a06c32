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
// piece, so the include lines of core/ must form no circle between folders;
// and the core, which both programs link, uses no widgets.
namespace {

struct IncludeLine {
    QString file;    // relative to core/
    QString line;    // as written
    QString target;  // the name between the quotes or brackets
};

using FolderGraph = std::map<QString, std::map<QString, IncludeLine>>;

QDir CoreFolder() { return QDir(QStringLiteral(PIX_SOURCE_DIR "/core")); }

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

FolderGraph FolderIncludes(const std::vector<IncludeLine>& lines)
{
    const QStringList folders = CoreFolder().entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    FolderGraph graph;
    for (const IncludeLine& include : lines) {
        const QString from = include.file.contains(u'/') ? include.file.section(u'/', 0, 0) : QString();
        // A bare name is a neighbour in the same folder.
        const QString to = include.target.contains(u'/') ? include.target.section(u'/', 0, 0) : from;
        if (to != from && folders.contains(to))
            graph[from].try_emplace(to, include);
    }
    return graph;
}

// The class headers of Qt Widgets (QWidget, QMessageBox...), without those
// that Qt Gui or Core provide as well.
QSet<QString> WidgetsHeaders()
{
    const QDir qt(QLibraryInfo::path(QLibraryInfo::HeadersPath));
    const auto classHeaders = [&qt](const char* module) {
        const QStringList names = QDir(qt.filePath(QString::fromLatin1(module))).entryList({QStringLiteral("Q*")}, QDir::Files);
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
        const bool frontEnd = std::any_of(frontEnds.begin(), frontEnds.end(),
                                          [&include](const QString& folder) { return include.target.startsWith(folder); });
        EXPECT_FALSE(widget || frontEnd) << include.file.toStdString() << ": " << include.line.toStdString();
    }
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

} // namespace
