// Files whose names hold an extension before their own ("Live.prg.prg", "Song.sty.arr",
// "Mix.prg.PRG"): only the last extension is cut, so the window's path names the file it came
// from, and Save writes that file and no other.
#include "base/pathnames.h"
#include "files/docslots.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/openers.h"
#include "mainwin/windowsave.h"
#include "support/scriptedfiledialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <map>

using namespace v40;

namespace {

// The files of a folder by name, with their bytes.
using Listing = std::map<QString, QByteArray>;

constexpr int PrgMarkPos = 48; // a byte of the first program's name
constexpr int ArrMarkPos = 32; // a byte of the first arrangement's name
constexpr int FilterPrg = 3;

class DoubledExt : public test::MainWindowTest {
protected:
    static QByteArray Prg(char mark, bool pgg = false)
    {
        QByteArray image = test::prgImage(pgg);
        image[PrgMarkPos] = mark;
        return image;
    }
    static QByteArray Arr(char mark)
    {
        QByteArray image = test::arrImage();
        image[ArrMarkPos] = mark;
        return image;
    }
    Listing Files() const
    {
        Listing all;
        for (const QString& name : QDir(folder.folder()).entryList(QDir::Files | QDir::Hidden))
            all[name] = folder.read(name);
        return all;
    }
    // The names of the files that differ from `expected`: missing, added or changed.
    QStringList Differing(const Listing& expected) const
    {
        const Listing now = Files();
        QStringList names;
        for (const auto& [name, bytes] : expected)
            if (!now.count(name) || now.at(name) != bytes)
                names << name;
        for (const auto& [name, bytes] : now)
            if (!expected.count(name))
                names << name;
        return names;
    }
    void OpenPrg(const QString& path)
    {
        dialogs.queueChoice(path);
        item("mnuApriPrg")->trigger();
    }
    void OpenArr(const QString& path)
    {
        dialogs.queueChoice(path);
        item("mnuApriArr")->trigger();
    }

    test::ScriptedFileDialogs dialogs;
};

} // namespace

TEST_F(DoubledExt, AProgramFileIsSavedUnderItsOwnNameAndOpenedOnlyOnce)
{
    OpenMain();
    struct Case {
        const char* name;  // the file opened
        bool pgg;          // its format
        const char* stem;  // its name without the last extension
        std::vector<const char*> decoys; // neighbours named by a shorter cut, never touched
    };
    const Case cases[] = {
        {"Live.prg.prg", false, "Live.prg", {"Live.prg", "Live.pgg"}},
        {"Live.pgg.prg", false, "Live.pgg", {}},
        {"Set.prg.pgg", true, "Set.prg", {"Set.prg", "Set.pgg"}},
        {"Mix.prg.PRG", false, "Mix.prg", {"Mix.prg", "Mix.prg.prg"}},
    };
    for (const Case& c : cases)
        for (const char* decoy : c.decoys)
            file(QString::fromLatin1(decoy), Prg('d', QByteArray(decoy).endsWith("pgg")));
    for (const Case& c : cases)
        file(QString::fromLatin1(c.name), Prg('o', c.pgg));

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        OpenPrg(folder.path(QString::fromLatin1(c.name)));
        ChildWindow* window = FrmPrgUNInst[n];
        ASSERT_TRUE(ChildOpen(window));
        EXPECT_EQ(DocPathOf(window->Tag), stem(QString::fromLatin1(c.stem)));
        EXPECT_EQ(PrgDocIsOpen(stem(QString::fromLatin1(c.stem))), 1);

        // The same file again: refused as open already, no second window.
        boxes.clear();
        OpenPrg(folder.path(QString::fromLatin1(c.name)));
        EXPECT_FALSE(ChildOpen(FrmPrgUNInst[n + 1]));
        EXPECT_EQ(boxes.shown().size(), 1u);
        boxes.clear();

        Listing expected = Files();
        expected[QString::fromLatin1(c.name)] = Prg('N', c.pgg);
        DocSetByte(window->Tag, DocBodyPos + PrgMarkPos, 'N');
        DocSetByte(window->Tag, HdrPrgModified, 1);
        EXPECT_EQ(DocSave(*window), 0);
        EXPECT_EQ(Differing(expected), QStringList()) << "the file opened is the one written, nothing else";
        EXPECT_TRUE(boxes.shown().empty());
    }

    // Save As a doubled name, then Save: both write that file and nothing beside it.
    ChildWindow* window = FrmPrgUNInst[1];
    Listing expected = Files();
    dialogs.queueChoice(folder.path(QStringLiteral("Out.prg.prg")), FilterPrg);
    EXPECT_EQ(DocSaveAs(*window), 0);
    EXPECT_EQ(DocPathOf(window->Tag), stem(QStringLiteral("Out.prg")));
    expected[QStringLiteral("Out.prg.prg")] = Prg('N');
    EXPECT_EQ(Differing(expected), QStringList());
    DocSetByte(window->Tag, DocBodyPos + PrgMarkPos, 'S');
    DocSetByte(window->Tag, HdrPrgModified, 1);
    EXPECT_EQ(DocSave(*window), 0);
    expected[QStringLiteral("Out.prg.prg")] = Prg('S');
    EXPECT_EQ(Differing(expected), QStringList());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DoubledExt, AnArrangementFindsItsOwnCompanionsAndSavesOnlyThem)
{
    OpenMain();
    AutoPrgOpen = true; // the companion program file opens with the arrangement
    const QByteArray userBlock = test::styBlock({test::style("Rock", 100)});
    const QByteArray otherBlock = test::styBlock({test::style("Other", 60)});
    struct Case {
        const char* name;    // the arrangement file opened
        const char* stem;    // its path without the last extension
        const char* sty;     // its companion style file
        const char* prg;     // its companion program file
        std::vector<const char*> decoys; // named by a shorter cut: never read, never touched
    };
    const Case cases[] = {
        {"Song.arr.arr", "Song.arr", "Song.arr.sty", "Song.arr.prg", {"Song.arr", "Song.sty", "Song.prg"}},
        {"Tune.sty.arr", "Tune.sty", "Tune.sty.sty", "Tune.sty.pgg", {"Tune.sty", "Tune.arr", "Tune.pgg"}},
        {"Gig.prg.arr", "Gig.prg", "Gig.prg.sty", "Gig.prg.prg", {"Gig.prg", "Gig.sty"}},
        {"Set.pgg.ARR", "Set.pgg", "Set.pgg.Sty", "Set.pgg.pgg", {"Set.pgg", "Set.arr", "Set.pgg.arr"}},
    };
    const auto decoyBytes = [&](const QByteArray& name) {
        if (name.endsWith("sty"))
            return otherBlock;
        if (name.endsWith("arr"))
            return Arr('d');
        return Prg('d', name.endsWith("pgg"));
    };
    for (const Case& c : cases) {
        for (const char* decoy : c.decoys)
            file(QString::fromLatin1(decoy), decoyBytes(decoy));
        file(QString::fromLatin1(c.sty), userBlock);
        file(QString::fromLatin1(c.prg), Prg('c', QByteArray(c.prg).endsWith("pgg")));
        file(QString::fromLatin1(c.name), Arr('o'));
    }

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString stemPath = stem(QString::fromLatin1(c.stem));
        OpenArr(folder.path(QString::fromLatin1(c.name)));
        ChildWindow* arr = FrmArrUInst[n];
        ASSERT_TRUE(ChildOpen(arr));
        EXPECT_EQ(DocPathOf(arr->Tag), stemPath);
        EXPECT_EQ(DocByte(arr->Tag, HdrStyLinked), 2) << "its own style file is read";
        EXPECT_EQ(ArrDocIsOpen(stemPath), 1);

        // Its program file opened beside it, under the same path.
        ChildWindow* prg = FrmPrgUNInst[n];
        ASSERT_TRUE(ChildOpen(prg));
        EXPECT_EQ(DocPathOf(prg->Tag), stemPath);
        EXPECT_EQ(DocByte(prg->Tag, DocBodyPos + PrgMarkPos), 'c');
        EXPECT_EQ(PrgDocIsOpen(stemPath), 1);

        Listing expected = Files();
        DocSetByte(arr->Tag, DocBodyPos + ArrMarkPos, 'N');
        DocSetByte(arr->Tag, HdrDocModified, 1);
        DocSetByte(arr->Tag, HdrStyModified, 1);
        EXPECT_EQ(DocSave(*arr), 0);
        expected[QString::fromLatin1(c.name)] = Arr('N');
        const QByteArray sty = folder.read(QString::fromLatin1(c.sty));
        EXPECT_EQ(sty.left(userBlock.size()), userBlock);
        expected[QString::fromLatin1(c.sty)] = sty;
        const bool pgg = QByteArray(c.prg).endsWith("pgg");
        DocSetByte(prg->Tag, DocBodyPos + PrgMarkPos, 'P');
        DocSetByte(prg->Tag, HdrPrgModified, 1);
        EXPECT_EQ(DocSave(*prg), 0);
        expected[QString::fromLatin1(c.prg)] = Prg('P', pgg);
        EXPECT_EQ(Differing(expected), QStringList()) << "only the arrangement and its own companions are written";
        EXPECT_TRUE(boxes.shown().empty());
    }

    // The Program F/User window on a doubled name reads that file, not the shorter one.
    PrgDocTab[DocUserSlot].Path = DocRowPathField(stem(QStringLiteral("Gig.prg")));
    main->mnuPrgU_Click();
    ChildWindow* user = FrmPrgUNInst[DocUserSlot];
    ASSERT_TRUE(ChildOpen(user));
    EXPECT_EQ(DocPathOf(user->Tag), stem(QStringLiteral("Gig.prg")));
    EXPECT_EQ(DocByte(user->Tag, DocBodyPos + PrgMarkPos), 'P');
}
