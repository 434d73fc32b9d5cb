// The source folders form layers: a file may include headers of its own layer and of the
// layers below it, never of a layer above. The order is written in ARCHITECTURE.md; this
// test keeps it true for every file under src/.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Layer of each source folder; a higher number stands above a lower one.
const std::map<QString, int>& LayerOf()
{
    static const std::map<QString, int> layers{
        {"platform", 0},     {"resources", 0}, {"base", 0},
        {"files", 1},        {"midi", 1},
        {"mainwin", 2},
        {"arrangements", 3}, {"programs", 3},  {"global", 3}, {"dbarr", 3},
        {"startup", 4},
    };
    return layers;
}

struct UpwardInclude {
    QString file;
    QString header;
};

// Every include of a header of a folder above the including file's own folder.
std::vector<UpwardInclude> UpwardIncludes(const QString& srcDir)
{
    static const QRegularExpression includeLine(R"(^\s*#\s*include\s*"([a-z]+)/[^"]+")");
    std::vector<UpwardInclude> found;
    const QDir src(srcDir);
    QDirIterator it(srcDir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = src.relativeFilePath(path);
        const QString folder = rel.section('/', 0, 0);
        const auto own = LayerOf().find(folder);
        if (own == LayerOf().end())
            continue; // main.cpp and other files outside the layered folders
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QString line = QString::fromLatin1(f.readLine());
            const auto m = includeLine.match(line);
            if (!m.hasMatch())
                continue;
            const auto target = LayerOf().find(m.captured(1));
            if (target != LayerOf().end() && target->second > own->second)
                found.push_back({rel, line.trimmed()});
        }
    }
    return found;
}

TEST(IncludeOrder, EverySourceFolderHasItsLayer)
{
    const QDir src(QStringLiteral(VARUDOR40_SOURCE_DIR));
    ASSERT_TRUE(src.exists());
    for (const QString& folder : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(LayerOf().count(folder)) << "folder without a layer: src/" << folder.toStdString();
}

TEST(IncludeOrder, NoFileIncludesAHeaderOfAHigherLayer)
{
    const auto upward = UpwardIncludes(QStringLiteral(VARUDOR40_SOURCE_DIR));
    for (const auto& u : upward)
        ADD_FAILURE() << u.file.toStdString() << ": " << u.header.toStdString();
    EXPECT_TRUE(upward.empty());
}

TEST(IncludeOrder, TheCheckSeesAnUpwardInclude)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("files");
    QFile f(dir.filePath("files/x.cpp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#include \"files/y.h\"\n#include \"base/z.h\"\n#include \"mainwin/frmmain.h\"\n");
    f.close();
    const auto upward = UpwardIncludes(dir.path());
    ASSERT_EQ(upward.size(), 1u);
    EXPECT_EQ(upward[0].file, "files/x.cpp");
}

} // namespace
