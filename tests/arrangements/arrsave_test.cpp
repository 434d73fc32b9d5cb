// What closing an arrangement file window with its question answered Yes, File > Exit and
// File > Save leave in the .arr and its companion style file, driven as the user drives them:
// rows clicked, Delete pressed, the File menu's items, the question answered through the
// recording message boxes; file errors come through FileFaultHook.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/frmstyun.h"
#include "files/fileerrors.h"
#include "files/filesave.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "support/mouseclicks.h"

#include <QFile>
#include <QKeyEvent>
#include <QPushButton>

#include <cerrno>

using namespace v40;
using test::Rec;

namespace {

// A style file: the named styles first, then "- empty -" styles up to entry 3.
QByteArray StyFile(std::vector<QByteArray> names)
{
    std::vector<QByteArray> styles;
    for (const QByteArray& n : names)
        styles.push_back(test::style(n, 100, n[0]));
    while (styles.size() < 4)
        styles.push_back(test::style("- empty -", 1176));
    return test::styBlock(styles);
}

// The names of the styles a style file holds, up to its first absent entry.
std::vector<QByteArray> StyNames(const QByteArray& file)
{
    std::vector<QByteArray> names;
    for (int k = 0; k < 16 && StyBlkEntryLen(k, file) > 0; ++k)
        names.push_back(StyBlkEntryName(k, file).trimmed());
    return names;
}

void MakeReadOnly(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

class ArrSave : public test::ArrWindowTest {
protected:
    void TearDown() override
    {
        FileFaultHook = nullptr;
        ArrWindowTest::TearDown();
    }
    // File > Open Sty choosing name.sty in the start folder; the window it opened.
    frmStyUN* OpenSty(const QString& name)
    {
        dialogs.queueChoice(stem(name + ".sty"));
        item("mnuApriSty")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmStyUNInst[n]) && FrmStyUNInst[n]->windowTitle().contains(name + ".sty"))
                return qobject_cast<frmStyUN*>(FrmStyUNInst[n].data());
        return nullptr;
    }
    // The user activates the window, clicks `row` and presses Delete (Edit > Cut).
    void CutRow(frmArrU* w, int row)
    {
        w->Show();
        Click(w, row);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(w->List1, &del);
    }
    // The user activates the window and chooses a File-menu item.
    void FileMenu(ChildWindow* w, const char* name)
    {
        w->Show();
        item(QLatin1String(name))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The questions and the messages shown so far.
    int Questions() const
    {
        int n = 0;
        for (const test::ShownBox& box : boxes.shown())
            n += box.style == MsgYesNoCancelExclamation ? 1 : 0;
        return n;
    }
    std::vector<QString> Messages() const
    {
        std::vector<QString> texts;
        for (const test::ShownBox& box : boxes.shown())
            if (box.style != MsgYesNoCancelExclamation)
                texts.push_back(box.text);
        return texts;
    }
    ArrRecord FileRow(const QString& arr, int n) const { return ArrRecordOf(folder.read(arr), n); }

    // Song.arr plays "Solo" (user style 1) in row 0 and a factory style in row 1; Song.sty holds
    // "Solo". The user opens Song.arr, then Song.sty in a style window, pastes "Funk" from
    // Other.sty into its row 12 and saves it there with File > Save; then cuts `row` of
    // Song.arr: row 1 changes no style, row 0 cuts "Solo", the window's last named style.
    frmArrU* StyleWindowSavedIntoTheCompanion(int row = 1)
    {
        file("Song.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}}));
        file("Song.sty", StyFile({"Solo"}));
        file("Other.sty", StyFile({"Funk"}));
        frmArrU* song = Open("Song");
        frmStyUN* styles = OpenSty("Song");
        frmStyUN* other = OpenSty("Other");
        EXPECT_TRUE(song && styles && other);
        if (!song || !styles || !other)
            return nullptr;
        other->Show();
        ClickRow(other->List1, 0);
        main->MainMenuAgg(); // as after the user's click
        item("mnuCopia")->trigger();
        styles->Show();
        ClickRow(styles->List1, 1);
        main->MainMenuAgg();
        item("mnuIncolla")->trigger();
        FileMenu(styles, "mnuSalva");
        EXPECT_EQ(StyNames(folder.read("Song.sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
        CutRow(song, row);
        EXPECT_EQ(DocByte(song->Tag, HdrDocModified), 1);
        EXPECT_EQ(DocByte(song->Tag, HdrStyModified), row == 0 ? 1 : 0);
        return song;
    }
};

} // namespace

TEST_F(ArrSave, TheStyleWindowsSaveSurvivesTheClose)
{
    Start();
    QPointer<frmArrU> song = StyleWindowSavedIntoTheCompanion();
    ASSERT_TRUE(song);
    boxes.queueAnswers({AnswerYes});
    FileMenu(song, "mnuChiudi");
    EXPECT_FALSE(song);
    EXPECT_TRUE(FileRow("Song.arr", 1).isEmpty());
    EXPECT_EQ(StyNames(folder.read("Song.sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArrSave, TheStyleWindowsSaveSurvivesTheExit)
{
    Start();
    ASSERT_TRUE(StyleWindowSavedIntoTheCompanion());
    boxes.queueAnswers({AnswerYes});
    item("mnuExit")->trigger();
    EXPECT_FALSE(main->isVisible()) << "the program ended";
    EXPECT_TRUE(FileRow("Song.arr", 1).isEmpty());
    EXPECT_EQ(StyNames(folder.read("Song.sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArrSave, TheStyleWindowsSaveSurvivesFileSaveAfterTheLastStyleWasCut)
{
    // The window holds just the template now; the style file changed on disk since the window
    // read it. File > Save writes the .arr and leaves the style file, as the close does.
    Start();
    QPointer<frmArrU> song = StyleWindowSavedIntoTheCompanion(0);
    ASSERT_TRUE(song);
    ASSERT_EQ(DocByte(song->Tag, HdrStyLinked), 1);
    FileMenu(song, "mnuSalva");
    EXPECT_TRUE(FileRow("Song.arr", 0).isEmpty());
    EXPECT_EQ(StyNames(folder.read("Song.sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
    EXPECT_EQ(DocByte(song->Tag, HdrDocModified), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArrSave, TheStyleWindowsSaveSurvivesSaveAsOntoTheSameName)
{
    // File > Save file as, choosing Song.arr itself, saves the window's own files as File > Save
    // does: the cut row goes, the style file saved since stays.
    Start();
    QPointer<frmArrU> song = StyleWindowSavedIntoTheCompanion();
    ASSERT_TRUE(song);
    dialogs.queueChoice(stem("Song.arr"), SaveArr);
    FileMenu(song, "mnuSalvaAs");
    EXPECT_TRUE(FileRow("Song.arr", 1).isEmpty());
    EXPECT_EQ(StyNames(folder.read("Song.sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
    EXPECT_EQ(DocByte(song->Tag, HdrDocModified), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArrSave, AReadOnlyCompanionDoesNotStopTheCloseOrTheExitWhenOnlyArrangementsChanged)
{
    Start();
    for (const char* name : {"A", "B", "C"}) {
        file(QString(name) + ".arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}}));
        MakeReadOnly(file(QString(name) + ".sty", StyFile({"Solo"})));
    }
    QPointer<frmArrU> a = Open("A");
    QPointer<frmArrU> b = Open("B");
    QPointer<frmArrU> c = Open("C");
    ASSERT_TRUE(a && b && c);
    for (frmArrU* w : {a.data(), b.data(), c.data()})
        CutRow(w, 1);

    // One window closed with Yes ...
    boxes.queueAnswers({AnswerYes});
    FileMenu(a, "mnuChiudi");
    EXPECT_FALSE(a);
    EXPECT_TRUE(Messages().empty());
    // ... and File > Exit with the two others, both answered Yes.
    boxes.queueAnswers({AnswerYes, AnswerYes});
    item("mnuExit")->trigger();
    EXPECT_FALSE(main->isVisible()) << "the program ended";
    EXPECT_EQ(Questions(), 3);
    EXPECT_TRUE(Messages().empty()) << Messages().front().toStdString();
    for (const char* name : {"A", "B", "C"}) {
        EXPECT_TRUE(FileRow(QString(name) + ".arr", 1).isEmpty()) << name;
        EXPECT_EQ(folder.read(QString(name) + ".sty"), StyFile({"Solo"})) << name;
    }
}

TEST_F(ArrSave, NoTemplateStyleFileAppearsWhereNoneWas)
{
    Start();
    file("Plain.arr", test::ArrFile({{0, Rec("Pop")}, {1, Rec("Rock")}}));
    QPointer<frmArrU> plain = Open("Plain");
    ASSERT_TRUE(plain);
    ASSERT_EQ(DocByte(plain->Tag, HdrStyLinked), 1) << "the template stands in";
    CutRow(plain, 1);
    boxes.queueAnswers({AnswerYes});
    FileMenu(plain, "mnuChiudi");
    EXPECT_FALSE(plain);
    EXPECT_TRUE(FileRow("Plain.arr", 1).isEmpty());
    EXPECT_FALSE(QFile::exists(stem("Plain.sty")));

    // Opened again: no styles to load or show.
    frmArrU* again = Open("Plain");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->CommLoadSty->isEnabled());
    EXPECT_FALSE(again->CommShowSty->isEnabled());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArrSave, AFailedCompanionWriteLeavesTheWindowChangedAndTheFilesAPair)
{
    // A.sty holds four styles; three arrangements of B.arr that play B's user styles are
    // pasted into A.arr, their styles going to entries 4-6 of A's block. The write of A.sty
    // fails (an I/O error), by File > Save and by the close answered Yes.
    Start();
    const QByteArray aArr = test::ArrFile({{0, Rec("Pop", 1, 0)}});
    const QByteArray aSty = StyFile({"Solo", "Jazz", "Beat", "Swing"});
    file("A.arr", aArr);
    file("A.sty", aSty);
    file("B.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}, {1, Rec("Due", 1, 1)}, {2, Rec("Tre", 1, 2)}}));
    file("B.sty", StyFile({"Soul", "Funk", "Disco"}));
    QPointer<frmArrU> a = Open("A");
    frmArrU* b = Open("B");
    ASSERT_TRUE(a && b);
    b->Show();
    Click(b, 0);
    test::ClickListRow(b->List1, 2, Qt::ShiftModifier);
    item("mnuCopia")->trigger();
    a->Show();
    Click(a, 10);
    main->MainMenuAgg();
    item("mnuIncolla")->trigger();
    ASSERT_EQ(ArrDocRecord(a->Tag, 12).userStyle(), 6);
    ASSERT_EQ(StyDocEntryName(6, a->Tag).trimmed(), "Disco");

    FileFaultHook = [this](const QString& path) { return path == stem("A.sty") ? EIO : 0; };
    // File > Save: the message; nothing written, the window still changed.
    FileMenu(a, "mnuSalva");
    EXPECT_EQ(Messages(), std::vector<QString>{"Error I/O device"});
    EXPECT_EQ(folder.read("A.arr"), aArr);
    EXPECT_EQ(folder.read("A.sty"), aSty);
    EXPECT_EQ(DocByte(a->Tag, HdrDocModified), 1);
    // The close answered Yes: the message, the window stays, the files as they were.
    boxes.clear();
    boxes.queueAnswers({AnswerYes});
    FileMenu(a, "mnuChiudi");
    ASSERT_TRUE(a);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Messages(), std::vector<QString>{"Disk writing error"});
    EXPECT_EQ(folder.read("A.arr"), aArr);
    EXPECT_EQ(folder.read("A.sty"), aSty);
    // So the next close asks again, and once the disk works both files are written.
    FileFaultHook = nullptr;
    boxes.clear();
    boxes.queueAnswers({AnswerYes});
    FileMenu(a, "mnuChiudi");
    EXPECT_FALSE(a);
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(FileRow("A.arr", 12).userStyle(), 6);
    EXPECT_EQ(StyNames(folder.read("A.sty"))[6], "Disco");
}
