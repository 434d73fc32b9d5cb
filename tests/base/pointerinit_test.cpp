// Every pointer member is initialised where it is declared: a window's event filter or slot
// that runs while its constructor is still building the controls must find a null pointer,
// never an indeterminate one. This test keeps it true for every file under src/.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Declaration {
    QString file;
    int line;
    QString text;
};

// Every declaration of a pointer (or of a std::array of pointers) without an initialiser.
std::vector<Declaration> UninitialisedPointers(const QString& srcDir)
{
    static const QRegularExpression pointer(
        R"(^\s*(?:(?:const|mutable|static|inline)\s+)*[A-Za-z_][\w:<>, ]*\*\s*(?:const\s+)?[A-Za-z_]\w*(?:\s*\[[^\]]*\])*\s*;)");
    static const QRegularExpression pointerArray(R"(^\s*(?:const\s+)?std::array<[^;=]*\*\s*,[^;=]*>\s*[A-Za-z_]\w*\s*;)");
    static const QRegularExpression statement(R"(^\s*(return|delete|throw|using|typedef|friend|goto)\b)");
    std::vector<Declaration> found;
    const QDir src(srcDir);
    QDirIterator it(srcDir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int number = 0;
        while (!f.atEnd()) {
            ++number;
            const QString line = QString::fromLatin1(f.readLine()).section(QStringLiteral("//"), 0, 0);
            if (statement.match(line).hasMatch())
                continue;
            if (pointer.match(line).hasMatch() || pointerArray.match(line).hasMatch())
                found.push_back({src.relativeFilePath(path), number, line.trimmed()});
        }
    }
    return found;
}

TEST(PointerInit, EveryPointerIsInitialisedWhereItIsDeclared)
{
    const auto found = UninitialisedPointers(QStringLiteral(VARUDOR40_SOURCE_DIR));
    for (const auto& d : found)
        ADD_FAILURE() << d.file.toStdString() << ":" << d.line << ": " << d.text.toStdString();
    EXPECT_TRUE(found.empty());
}

TEST(PointerInit, TheCheckSeesAnUninitialisedPointer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("x.h"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("class X {\n"
            "    QLineEdit* Text1;\n"                  // found
            "    QLabel* Label1 = nullptr; // a label\n"
            "    const char* name;\n"                  // found
            "    std::array<QPushButton*, 4> Comm;\n"  // found
            "    std::array<QPushButton*, 4> Done{};\n"
            "    QWidget* body() const;\n"
            "    int count;\n"
            "    // QWidget* w;\n"
            "    void f() { return *p; }\n"
            "};\n");
    f.close();
    const auto found = UninitialisedPointers(dir.path());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[1].text, "const char* name;");
    EXPECT_EQ(found[2].line, 5);
}

} // namespace
