#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

// The folders of the capture core form layers: base below everything, the
// steps above it, the output stage and the renderer on top. A folder that
// includes from a folder which includes it back would tie the two into one
// piece, so the include lines of core/ must form no circle between folders.
namespace {

struct IncludeLine {
    QString file;
    QString line;
};

using FolderGraph = std::map<QString, std::map<QString, IncludeLine>>;

FolderGraph ReadCoreIncludes()
{
    const QDir core(QStringLiteral(PIX_SOURCE_DIR "/core"));
    const QStringList folders = core.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([^"]+)\")"));
    FolderGraph graph;
    QDirIterator files(core.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = core.relativeFilePath(files.next());
        const QString from = path.contains(u'/') ? path.section(u'/', 0, 0) : QString();
        QFile file(files.filePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const auto match = include.match(line);
            if (!match.hasMatch())
                continue;
            const QString target = match.captured(1);
            // A bare name is a neighbour in the same folder.
            const QString to = target.contains(u'/') ? target.section(u'/', 0, 0) : from;
            if (to != from && folders.contains(to))
                graph[from].try_emplace(to, IncludeLine{path, line});
        }
    }
    return graph;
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
    const FolderGraph graph = ReadCoreIncludes();
    ASSERT_FALSE(graph.empty()) << "no include lines read under " PIX_SOURCE_DIR "/core";
    const auto circle = FindCircle(graph);
    std::string shown;
    for (const auto& step : circle)
        shown += "\n  " + step.file.toStdString() + ": " + step.line.toStdString();
    EXPECT_TRUE(circle.empty()) << "the folders of core/ include each other in a circle:" << shown;
}

TEST(CoreIncludeLayers, FindsACircleBetweenTwoFolders)
{
    FolderGraph graph;
    graph[QStringLiteral("base")][QStringLiteral("output")] = {QStringLiteral("base/a.h"), QStringLiteral("x")};
    graph[QStringLiteral("output")][QStringLiteral("render")] = {QStringLiteral("output/b.h"), QStringLiteral("y")};
    graph[QStringLiteral("render")][QStringLiteral("base")] = {QStringLiteral("render/c.h"), QStringLiteral("z")};
    EXPECT_EQ(FindCircle(graph).size(), 3u);
    graph.erase(QStringLiteral("render"));
    EXPECT_TRUE(FindCircle(graph).empty());
}

} // namespace
