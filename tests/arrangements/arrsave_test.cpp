// What closing an arrangement file window with its question answered Yes, File > Exit and
// File > Save leave in the .arr and its companion style file, driven as the user drives them:
// rows clicked, Delete pressed, the File menu's items, the question answered through the
// recording message boxes; file errors come through FileFaultHook.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/frmstyun.h"
#include "base/pathnames.h"
#include "files/fileerrors.h"
#include "files/filesave.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "support/mouseclicks.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <algorithm>
#include <functional>
#include <optional>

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
        return StyWindow(name);
    }
    // The window of `windows` open on `file`, nullptr when none is.
    template <typename Window, typename Windows>
    static Window* WindowOn(const Windows& windows, const QString& file)
    {
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(windows[n]) && windows[n]->windowTitle().contains(file))
                return qobject_cast<Window*>(windows[n].data());
        return nullptr;
    }
    // The style window open on name.sty, nullptr when none is.
    static frmStyUN* StyWindow(const QString& name) { return WindowOn<frmStyUN>(FrmStyUNInst, name + ".sty"); }
    // The arrangement file window open on name.arr, nullptr when none is.
    static frmArrU* OpenWindow(const QString& name) { return WindowOn<frmArrU>(FrmArrUInst, name + ".arr"); }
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
    // The user copies row `from` of style window `src`, pastes it into row `to` of `dst` and
    // saves `dst` with File > Save.
    void StyleCopiedAndSaved(frmStyUN* src, int from, frmStyUN* dst, int to)
    {
        StyleCopied(src, from, dst, to);
        FileMenu(dst, "mnuSalva");
    }
    // The user copies row `from` of style window `src` and pastes it into row `to` of `dst`.
    void StyleCopied(frmStyUN* src, int from, frmStyUN* dst, int to)
    {
        src->Show();
        ClickRow(src->List1, from);
        main->MainMenuAgg(); // as after the user's click
        item("mnuCopia")->trigger();
        dst->Show();
        ClickRow(dst->List1, to);
        main->MainMenuAgg();
        item("mnuIncolla")->trigger();
    }
    // The user copies row `from` of `src` and pastes it into row `to` of `dst`.
    void CopyPaste(frmArrU* src, int from, frmArrU* dst, int to)
    {
        src->Show();
        Click(src, from);
        main->MainMenuAgg(); // as after the user's click
        item("mnuCopia")->trigger();
        dst->Show();
        Click(dst, to);
        main->MainMenuAgg();
        item("mnuIncolla")->trigger();
    }
    // name.arr plays "Solo" (user style 1) in row 0 and a factory style in row 1, name.sty
    // holds "Solo"; B<name>.arr plays "Disco" of B<name>.sty; F<name>.sty holds "Funk".
    void SongFilesWritten(const QString& name)
    {
        file(name + ".arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}}));
        file(name + ".sty", StyFile({"Solo"}));
        file("B" + name + ".arr", test::ArrFile({{0, Rec("Uno", 1, 0)}}));
        file("B" + name + ".sty", StyFile({"Disco"}));
        file("F" + name + ".sty", StyFile({"Funk"}));
    }
    // name.arr plays "Solo" (user style 1) in row 0 and name.sty holds "Solo". The user opens
    // name.arr, and name.sty in a style window (by File > Open, or by Show Styles), pastes
    // "Funk" from F<name>.sty into its row 12 and saves it there: the arrangement window
    // holds "Funk" too (it follows the file, or shares the style window's block). Then the
    // user pastes into row 16 of name.arr an arrangement of B<name>.arr that plays its
    // "Disco": the window's block takes "Disco" into its first free entry. The window of
    // name.arr, or nullptr.
    frmArrU* FunkSavedThenDiscoPasted(const QString& name, bool showStyles)
    {
        SongFilesWritten(name);
        frmArrU* song = Open(name);
        frmArrU* b = Open("B" + name);
        if (!song || !b)
            return nullptr;
        if (showStyles)
            song->CommShowSty->click();
        frmStyUN* styles = showStyles ? StyWindow(name) : OpenSty(name);
        frmStyUN* funk = OpenSty("F" + name);
        if (!styles || !funk)
            return nullptr;
        StyleCopiedAndSaved(funk, 0, styles, 1);
        EXPECT_EQ(StyNames(folder.read(name + ".sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
        CopyPaste(b, 0, song, 16);
        EXPECT_EQ(StyDocEntryName(ArrDocRecord(song->Tag, 16).userStyle(), song->Tag).trimmed(), "Disco");
        return song;
    }
    // name.arr plays "Solo" (user style 1) in row 0 and name.sty holds "Solo". The user opens
    // name.arr and pastes into its row 16 an arrangement of B<name>.arr that plays "Disco": the
    // window's block takes "Disco" into its first free entry, 1 (unsaved). Then the user opens
    // name.sty in a style window, pastes "Funk" from F<name>.sty into its row 12 (entry 1, free
    // there) and saves it. The window of name.arr, or nullptr.
    frmArrU* DiscoPastedThenFunkSavedThere(const QString& name)
    {
        SongFilesWritten(name);
        frmArrU* song = Open(name);
        frmArrU* b = Open("B" + name);
        if (!song || !b)
            return nullptr;
        CopyPaste(b, 0, song, 16);
        EXPECT_EQ(ArrDocRecord(song->Tag, 16).userStyle(), 1);
        frmStyUN* styles = OpenSty(name);
        frmStyUN* funk = OpenSty("F" + name);
        if (!styles || !funk)
            return nullptr;
        StyleCopiedAndSaved(funk, 0, styles, 1);
        EXPECT_EQ(StyNames(folder.read(name + ".sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
        EXPECT_EQ(StyDocEntryName(1, song->Tag).trimmed(), "Disco") << "the window keeps its own change";
        return song;
    }
    // The style the style box shows for `row` once the user clicks it.
    QString StyleShown(frmArrU* w, int row)
    {
        w->Show();
        Click(w, row);
        return w->Combo1->currentText();
    }

    // Song.arr plays "Solo" (user style 1) in row 0 and a factory style in row 1; Song.sty holds
    // "Solo". The user opens Song.arr, then Song.sty in a style window, pastes "Funk" from
    // Other.sty into its row 12 and saves it there with File > Save: the arrangement window,
    // which changed no style, shows "Funk" too. Then the user cuts `row` of Song.arr: row 1
    // changes no style, row 0 cuts "Solo".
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
        StyleCopiedAndSaved(other, 0, styles, 1);
        EXPECT_EQ(StyNames(folder.read("Song.sty")), (std::vector<QByteArray>{"Solo", "Funk", "- empty -", "- empty -"}));
        EXPECT_EQ(song->Combo1->findText("Funk (U12)"), 1);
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

TEST_F(ArrSave, TheStyleWindowsSaveSurvivesFileSaveAfterAStyleWasCut)
{
    // "Solo" was cut with its last arrangement; the window holds "Funk", which it took from
    // the style file once the style window saved it there. File > Save writes the .arr and the
    // window's change: "Solo" is emptied, "Funk" stays.
    Start();
    QPointer<frmArrU> song = StyleWindowSavedIntoTheCompanion(0);
    ASSERT_TRUE(song);
    ASSERT_EQ(DocByte(song->Tag, HdrStyLinked), 2);
    FileMenu(song, "mnuSalva");
    EXPECT_TRUE(FileRow("Song.arr", 0).isEmpty());
    EXPECT_EQ(StyNames(folder.read("Song.sty")), (std::vector<QByteArray>{"- empty -", "Funk", "- empty -", "- empty -"}));
    EXPECT_EQ(DocByte(song->Tag, HdrDocModified), 0);
    EXPECT_EQ(DocByte(song->Tag, HdrStyModified), 0);
    EXPECT_EQ(DocByte(song->Tag, HdrStyLinked), 2);
    EXPECT_EQ(song->Tag.mid(ArrDocStyPos - 1), folder.read("Song.sty"));
    EXPECT_TRUE(song->CommLoadSty->isEnabled());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArrSave, AStyleSavedFromAStyleWindowSurvivesTheWindowsOwnStyleChanges)
{
    // Each save of the window keeps "Funk", saved from the style window, and brings "Disco"
    // in beside it, with the pasted row pointed at it.
    Start();
    struct Case {
        const char* what;
        bool showStyles;
        std::function<void(frmArrU*, const QString&)> save;
    };
    const auto closeYes = [this](frmArrU* w, const QString&) {
        boxes.queueAnswers({AnswerYes});
        FileMenu(w, "mnuChiudi");
    };
    const auto fileSave = [this](frmArrU* w, const QString&) { FileMenu(w, "mnuSalva"); };
    const Case cases[] = {
        {"close with Yes", false, closeYes},
        {"File > Save", false, fileSave},
        {"Save As onto its own name", false, [this](frmArrU* w, const QString& name) {
             dialogs.queueChoice(stem(name + ".arr"), SaveArr);
             FileMenu(w, "mnuSalvaAs");
         }},
        {"close with Yes, styles shown by Show Styles", true, closeYes},
        {"File > Save, styles shown by Show Styles", true, fileSave},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("S%1").arg(n++);
        QPointer<frmArrU> song = FunkSavedThenDiscoPasted(name, c.showStyles);
        ASSERT_TRUE(song);

        c.save(song, name);
        EXPECT_EQ(StyNames(folder.read(name + ".sty")), (std::vector<QByteArray>{"Solo", "Funk", "Disco", "- empty -"}));
        EXPECT_EQ(FileRow(name + ".arr", 0).userStyle(), 0);
        EXPECT_EQ(FileRow(name + ".arr", 16).userStyle(), 2);
        EXPECT_TRUE(Messages().empty()) << Messages().front().toStdString();
        // The rows play what the style box shows, in the window kept open and once opened again.
        if (song) {
            EXPECT_EQ(DocByte(song->Tag, HdrDocModified) + DocByte(song->Tag, HdrStyModified), 0);
            EXPECT_EQ(StyleShown(song, 16), "Disco (U13)");
            EXPECT_EQ(StyleShown(song, 0), "Solo (U11)");
            song->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(song) << "saved: nothing to ask";
        }
        frmArrU* again = Open(name);
        ASSERT_TRUE(again);
        EXPECT_EQ(StyleShown(again, 16), "Disco (U13)");
        for (ChildWindow* w : std::initializer_list<ChildWindow*>{again, OpenWindow("B" + name), StyWindow(name),
                                                                  StyWindow("F" + name)})
            if (w)
                w->UnloadNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        boxes.clear();
    }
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

TEST_F(ArrSave, AStyleFileCopiedInSurvivesAndTheShownStylesFollow)
{
    // C.arr is open with its styles shown (Show Styles). A C.sty holding "Funk" besides
    // "Solo" is copied in; the user pastes an arrangement that plays "Disco" into row 16 and
    // saves: "Funk" stays, "Disco" goes beside it, and the style window shows the file's
    // styles. Another copy brings "Jazz"; an arrangement that plays "Soul" is pasted into
    // row 17 and the window closed with Yes: the same, and the style window closes with it.
    Start();
    file("C.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("C.sty", StyFile({"Solo"}));
    file("BC.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}, {1, Rec("Due", 1, 1)}}));
    file("BC.sty", StyFile({"Disco", "Soul"}));
    QPointer<frmArrU> c = Open("C");
    frmArrU* b = Open("BC");
    ASSERT_TRUE(c && b);
    c->CommShowSty->click();
    ASSERT_TRUE(StyWindow("C"));
    const auto styleRows = [] {
        QStringList rows;
        if (frmStyUN* w = StyWindow("C"))
            for (int r = 0; r < 4; ++r)
                rows << w->List1->item(r)->text().mid(4).trimmed();
        return rows;
    };

    file("C.sty", StyFile({"Solo", "Funk"}));
    CopyPaste(b, 0, c, 16);
    timers.runUntilIdle(100);
    FileMenu(c, "mnuSalva");
    timers.runUntilIdle(100);
    EXPECT_EQ(StyNames(folder.read("C.sty")), (std::vector<QByteArray>{"Solo", "Funk", "Disco", "- empty -"}));
    EXPECT_EQ(FileRow("C.arr", 16).userStyle(), 2);
    EXPECT_EQ(styleRows(), (QStringList{"Solo", "Funk", "Disco", "- empty -"}));

    file("C.sty", StyFile({"Solo", "Funk", "Disco", "Jazz"}));
    CopyPaste(b, 1, c, 17);
    timers.runUntilIdle(100);
    boxes.queueAnswers({AnswerYes});
    FileMenu(c, "mnuChiudi");
    timers.runUntilIdle(100);
    EXPECT_FALSE(c);
    EXPECT_FALSE(StyWindow("C"));
    EXPECT_EQ(StyNames(folder.read("C.sty")), (std::vector<QByteArray>{"Solo", "Funk", "Disco", "Jazz", "Soul"}));
    EXPECT_EQ(FileRow("C.arr", 16).userStyle(), 2);
    EXPECT_EQ(FileRow("C.arr", 17).userStyle(), 4);
    frmArrU* again = Open("C");
    ASSERT_TRUE(again);
    EXPECT_EQ(StyleShown(again, 17), "Soul (U15)");
    EXPECT_TRUE(Messages().empty()) << Messages().front().toStdString();
}

TEST_F(ArrSave, TheEditorsArrangementFollowsItsStyleToItsNewEntry)
{
    // The editor holds the pasted row when File > Save puts its style beside the one saved
    // into its entry from the style window meanwhile: the arrangement it stores back plays the
    // style there.
    Start();
    QPointer<frmArrU> song = DiscoPastedThenFunkSavedThere("E");
    ASSERT_TRUE(song);
    Click(song, 16);
    song->CommEdit->click();
    auto* editor = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->StyleLabel->text(), "Style (U12)");
    FileMenu(song, "mnuSalva");
    EXPECT_EQ(FileRow("E.arr", 16).userStyle(), 2);
    EXPECT_EQ(editor->StyleLabel->text(), "Style (U13)");
    EXPECT_EQ(ArrRecord(ArrEditBuf.left(ArrRecord::Size)).userStyle(), 2);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArrSave, AFailedCompanionWriteLeavesTheWindowChangedAndTheFilesAPair)
{
    // A.sty holds four styles; three arrangements of B.arr that play B's user styles are
    // pasted into A.arr, their styles going to entries 4-6 of A's block. A save writes A.sty
    // first, then A.arr, whose write fails, by File > Save and by the close answered Yes.
    // Whenever a box waits for the user (the close question, each failure's message), A.arr
    // and A.sty on disk are the old pair: a program ended there leaves no .arr that plays
    // styles its .sty lacks.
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

    // What is on disk while each box is up.
    std::vector<std::pair<QByteArray, QByteArray>> atBoxes;
    std::function<void()> watch = [&] {
        atBoxes.emplace_back(folder.read("A.arr"), folder.read("A.sty"));
        boxes.whileNextShown(watch);
    };
    const std::vector<std::pair<QByteArray, QByteArray>> oldPair = {{aArr, aSty}};
    // The write of A.arr fails once the save has written A.sty.
    int fails = 1000;
    int err = EIO;
    FileFaultHook = [&](const QString& path) {
        return path == stem("A.arr") && folder.read("A.sty") != aSty && fails-- > 0 ? err : 0;
    };

    // File > Save: the message; nothing written, the window still changed.
    boxes.whileNextShown(watch);
    FileMenu(a, "mnuSalva");
    EXPECT_EQ(Messages(), std::vector<QString>{"Error I/O device"});
    EXPECT_EQ(boxes.shown().back().title, "Saving A.arr");
    EXPECT_EQ(atBoxes, oldPair);
    EXPECT_EQ(folder.read("A.arr"), aArr);
    EXPECT_EQ(folder.read("A.sty"), aSty);
    EXPECT_EQ(DocByte(a->Tag, HdrDocModified), 1);
    // The close answered Yes: the message, the window stays, the files as they were.
    boxes.clear();
    atBoxes.clear();
    boxes.queueAnswers({AnswerYes});
    FileMenu(a, "mnuChiudi");
    ASSERT_TRUE(a);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Messages(), std::vector<QString>{"Disk writing error"});
    EXPECT_EQ(atBoxes, (std::vector<std::pair<QByteArray, QByteArray>>(2, {aArr, aSty})));
    EXPECT_EQ(folder.read("A.arr"), aArr);
    EXPECT_EQ(folder.read("A.sty"), aSty);
    // A full disk: "Disk full" waits with the old pair on disk, then the save runs again and,
    // with room on the disk now, writes both; the window closes.
    boxes.clear();
    atBoxes.clear();
    fails = 1;
    err = ENOSPC;
    boxes.queueAnswers({AnswerYes});
    FileMenu(a, "mnuChiudi");
    EXPECT_FALSE(a);
    EXPECT_EQ(Messages(), std::vector<QString>{"Disk full"});
    EXPECT_EQ(atBoxes, (std::vector<std::pair<QByteArray, QByteArray>>(2, {aArr, aSty})));
    boxes.whileNextShown({});
    EXPECT_EQ(FileRow("A.arr", 12).userStyle(), 6);
    EXPECT_EQ(StyNames(folder.read("A.sty"))[6], "Disco");
}

TEST_F(ArrSave, AFailedDeleteOfTheCompanionShowsItsBoxWithTheOldPairOnDisk)
{
    // The last arrangement that played a user style of C.arr is cut: the close deletes C.sty
    // (so the cut style does not come back), and the delete fails. While the close question
    // and the failure's message are up, C.arr and C.sty on disk are the old pair; the window
    // stays, still changed.
    Start();
    const QByteArray cArr = test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}});
    const QByteArray cSty = StyFile({"Solo"});
    file("C.arr", cArr);
    file("C.sty", cSty);
    QPointer<frmArrU> c = Open("C");
    ASSERT_TRUE(c);
    CutRow(c, 0);
    ASSERT_EQ(DocByte(c->Tag, HdrStyLinked), 1);
    FileFaultHook = [this, cArr](const QString& path) {
        return path == stem("C.sty") && folder.read("C.arr") != cArr ? EIO : 0;
    };
    std::vector<std::pair<QByteArray, QByteArray>> atBoxes;
    std::function<void()> watch = [&] {
        atBoxes.emplace_back(folder.read("C.arr"), folder.read("C.sty"));
        boxes.whileNextShown(watch);
    };
    boxes.whileNextShown(watch);
    boxes.queueAnswers({AnswerYes});
    FileMenu(c, "mnuChiudi");
    boxes.whileNextShown({});
    ASSERT_TRUE(c);
    EXPECT_EQ(Messages(), std::vector<QString>{"Disk writing error"});
    EXPECT_EQ(atBoxes, (std::vector<std::pair<QByteArray, QByteArray>>(2, {cArr, cSty})));
    EXPECT_EQ(folder.read("C.arr"), cArr);
    EXPECT_EQ(folder.read("C.sty"), cSty);
    EXPECT_EQ(DocByte(c->Tag, HdrDocModified), 1);
}

TEST_F(ArrSave, AReadOnlyCompanionTheSaveNeedNotChangeStopsNoSave)
{
    // A.sty is write-protected. Only arrangements changed: File > Save and Save As onto the
    // window's own name save A.arr and leave A.sty, with no message. Styles changed in the
    // window (an arrangement pasted with its style) must go into A.sty: each save is refused
    // with "Read only file", told once, and A.arr stays as it was, the window changed.
    Start();
    const QByteArray aArr = test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}, {2, Rec("Jive")}});
    file("A.arr", aArr);
    MakeReadOnly(file("A.sty", StyFile({"Solo"})));
    file("B.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}}));
    file("B.sty", StyFile({"Soul"}));
    QPointer<frmArrU> a = Open("A");
    frmArrU* b = Open("B");
    ASSERT_TRUE(a && b);

    CutRow(a, 1);
    FileMenu(a, "mnuSalva");
    EXPECT_TRUE(FileRow("A.arr", 1).isEmpty());
    EXPECT_EQ(DocByte(a->Tag, HdrDocModified), 0);
    CutRow(a, 2);
    dialogs.queueChoice(stem("A.arr"), SaveArr);
    FileMenu(a, "mnuSalvaAs");
    EXPECT_TRUE(FileRow("A.arr", 2).isEmpty());
    EXPECT_EQ(DocByte(a->Tag, HdrDocModified), 0);
    EXPECT_EQ(folder.read("A.sty"), StyFile({"Solo"}));
    EXPECT_TRUE(Messages().empty()) << Messages().front().toStdString();

    const QByteArray before = folder.read("A.arr");
    CopyPaste(b, 0, a, 5);
    ASSERT_EQ(DocByte(a->Tag, HdrStyModified), 1);
    FileMenu(a, "mnuSalva");
    EXPECT_EQ(Messages(), std::vector<QString>{"Read only file"});
    boxes.clear();
    boxes.queueAnswers({AnswerYes});
    FileMenu(a, "mnuChiudi");
    ASSERT_TRUE(a);
    EXPECT_EQ(Messages(), std::vector<QString>{"Read only file"});
    EXPECT_EQ(folder.read("A.arr"), before);
    EXPECT_EQ(folder.read("A.sty"), StyFile({"Solo"}));
    EXPECT_EQ(DocByte(a->Tag, HdrDocModified), 1);
}

TEST_F(ArrSave, AWindowWithoutStyleChangesShowsWhatAnotherSavedOneWithChangesKeepsThem)
{
    // A.arr and A.sty are open, the second in a style window. The arrangement window saves
    // "Soul" (pasted with an arrangement) into entry 1: the style window, unchanged, shows it
    // there with its size, so the user pastes "Funk" into the next row that shows no style
    // and saves. The arrangement window, with no style change of its own, shows "Funk" too.
    // Then each window changes a style before the other saves: the style window keeps its
    // "Jazz" in row 14 while the arrangement window saves "Disco" into entry 3, and its own
    // save puts "Jazz" beside it, telling the user.
    Start();
    file("A.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}}));
    file("A.sty", StyFile({"Solo"}));
    file("B.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}, {1, Rec("Due", 1, 1)}}));
    file("B.sty", StyFile({"Soul", "Disco"}));
    file("F.sty", StyFile({"Funk", "Jazz"}));
    QPointer<frmArrU> song = Open("A");
    QPointer<frmStyUN> styles = OpenSty("A");
    frmArrU* b = Open("B");
    frmStyUN* other = OpenSty("F");
    ASSERT_TRUE(song && styles && b && other);
    const auto row = [&](int r) { return styles->List1->item(r)->text(); };

    CopyPaste(b, 0, song, 16);
    FileMenu(song, "mnuSalva");
    EXPECT_EQ(row(1), "12  Soul");
    EXPECT_EQ(styles->Text1[1]->text(), " 100 ");
    EXPECT_EQ(styles->Text3->text(), QString::number(folder.read("A.sty").size()));
    EXPECT_EQ(row(2), "13  - empty -");
    StyleCopiedAndSaved(other, 0, styles, 2);
    EXPECT_EQ(StyNames(folder.read("A.sty")), (std::vector<QByteArray>{"Solo", "Soul", "Funk", "- empty -"}));
    EXPECT_EQ(song->Combo1->findText("Funk (U13)"), 2);
    EXPECT_EQ(DocByte(song->Tag, HdrDocModified) + DocByte(song->Tag, HdrStyModified), 0);

    StyleCopied(other, 1, styles, 3);
    CopyPaste(b, 1, song, 17);
    ASSERT_EQ(ArrDocRecord(song->Tag, 17).userStyle(), 3);
    FileMenu(song, "mnuSalva");
    EXPECT_EQ(row(3), "14  Jazz") << "the window's own change stays until its save";
    FileMenu(styles, "mnuSalva");
    EXPECT_EQ(StyNames(folder.read("A.sty")), (std::vector<QByteArray>{"Solo", "Soul", "Funk", "Disco", "Jazz"}));
    EXPECT_EQ(row(3), "14  Disco");
    EXPECT_EQ(row(5), "15  Jazz");
    EXPECT_EQ(FileRow("A.arr", 0).userStyle(), 0);
    EXPECT_EQ(FileRow("A.arr", 16).userStyle(), 1);
    EXPECT_EQ(FileRow("A.arr", 17).userStyle(), 3);
    EXPECT_EQ(Messages(), std::vector<QString>{ErrMsgText(42, "14 Jazz -> 15")});
    EXPECT_EQ(StyleShown(song, 17), "Disco (U14)");
}

TEST_F(ArrSave, AStyleFileCopiedInKeepsItsStylesThroughTheStyleWindowsSave)
{
    // A.arr and A.sty are open, the second in a style window. A copy of A.sty that holds
    // "Soul" in entry 1 is copied in. The user pastes "Funk" into row 12 of the style window,
    // which still shows entry 1 free, and saves: "Soul" stays, "Funk" goes beside it, and the
    // user is told; both windows show the file. The arrangement window then saves "Disco"
    // beside them.
    Start();
    file("A.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("A.sty", StyFile({"Solo"}));
    file("B.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}}));
    file("B.sty", StyFile({"Disco"}));
    file("F.sty", StyFile({"Funk"}));
    QPointer<frmArrU> song = Open("A");
    QPointer<frmStyUN> styles = OpenSty("A");
    frmArrU* b = Open("B");
    frmStyUN* other = OpenSty("F");
    ASSERT_TRUE(song && styles && b && other);

    file("A.sty", StyFile({"Solo", "Soul"}));
    StyleCopiedAndSaved(other, 0, styles, 1);
    EXPECT_EQ(StyNames(folder.read("A.sty")), (std::vector<QByteArray>{"Solo", "Soul", "Funk", "- empty -"}));
    EXPECT_EQ(Messages(), std::vector<QString>{ErrMsgText(42, "12 Funk -> 13")});
    EXPECT_EQ(styles->List1->item(1)->text(), "12  Soul");
    EXPECT_EQ(styles->List1->item(2)->text(), "13  Funk");
    EXPECT_EQ(song->Combo1->findText("Funk (U13)"), 2);

    boxes.clear();
    CopyPaste(b, 0, song, 16);
    FileMenu(song, "mnuSalva");
    EXPECT_EQ(StyNames(folder.read("A.sty")), (std::vector<QByteArray>{"Solo", "Soul", "Funk", "Disco"}));
    EXPECT_EQ(FileRow("A.arr", 16).userStyle(), 3);
    EXPECT_EQ(styles->List1->item(3)->text(), "14  Disco");
    EXPECT_TRUE(Messages().empty()) << Messages().front().toStdString();
}

TEST_F(ArrSave, SavedUnderAnotherNameAWindowNoLongerSharesItsStylesWithTheOther)
{
    // Show Styles opens a style window on the arrangement window's own block. Once either of
    // the two is saved under another name by File > Save file as, they show different files:
    // a style pasted into the one never takes the place of the other's styles.
    Start();
    file("B.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}}));
    file("B.sty", StyFile({"Disco"}));
    file("F.sty", StyFile({"Funk"}));
    frmArrU* b = Open("B");
    frmStyUN* funk = OpenSty("F");
    ASSERT_TRUE(b && funk);

    {
        SCOPED_TRACE("the style window saved as X.sty, beside the open X.arr");
        // X.arr is open with "Disco" pasted in row 16 (unsaved, in its entry 1). The user
        // saves A.arr's style window as X.sty, pastes "Funk" into its row 13 and saves X.arr.
        file("A.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
        file("A.sty", StyFile({"Solo"}));
        file("X.arr", test::ArrFile({{0, Rec("Xa", 1, 0)}}));
        file("X.sty", StyFile({"Xen"}));
        frmArrU* song = Open("A");
        frmArrU* x = Open("X");
        ASSERT_TRUE(song && x);
        song->CommShowSty->click();
        frmStyUN* styles = StyWindow("A");
        ASSERT_TRUE(styles);
        CopyPaste(b, 0, x, 16);
        ASSERT_EQ(ArrDocRecord(x->Tag, 16).userStyle(), 1);
        dialogs.queueChoice(stem("X.sty"), SaveSty);
        FileMenu(styles, "mnuSalvaAs");
        ASSERT_EQ(StyNames(folder.read("X.sty")), (std::vector<QByteArray>{"Solo", "- empty -", "- empty -", "- empty -"}));
        StyleCopied(funk, 0, styles, 2);
        EXPECT_EQ(StyDocEntryName(1, x->Tag).trimmed(), "Disco");
        FileMenu(x, "mnuSalva");
        const QByteArray sty = folder.read("X.sty");
        ASSERT_GE(FileRow("X.arr", 16).userStyle(), 0);
        EXPECT_EQ(StyBlkEntryName(FileRow("X.arr", 16).userStyle(), sty).trimmed(), "Disco");
        EXPECT_EQ(StyBlkEntryName(0, sty).trimmed(), "Solo");
        FileMenu(styles, "mnuSalva");
        const std::vector<QByteArray> names = StyNames(folder.read("X.sty"));
        EXPECT_EQ(std::count(names.begin(), names.end(), "Funk"), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Disco"), 1);
        for (ChildWindow* w : std::initializer_list<ChildWindow*>{song, x, styles})
            w->UnloadNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        SCOPED_TRACE("the arrangement window saved as C.arr, A.arr opened again");
        // The style window of A.arr stays open on A.sty; the user pastes "Funk" into its row
        // 13, opens A.arr again and pastes "Disco" into row 16 there: the style window keeps
        // "Funk" and asks about it as it closes.
        file("A.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
        file("A.sty", StyFile({"Solo"}));
        frmArrU* song = Open("A");
        ASSERT_TRUE(song);
        song->CommShowSty->click();
        QPointer<frmStyUN> styles = StyWindow("A");
        ASSERT_TRUE(styles);
        dialogs.queueChoice(stem("C.arr"), SaveArr);
        FileMenu(song, "mnuSalvaAs");
        ASSERT_TRUE(QFile::exists(stem("C.sty")));
        StyleCopied(funk, 0, styles, 2);
        frmArrU* again = Open("A");
        ASSERT_TRUE(again);
        CopyPaste(b, 0, again, 16);
        timers.runUntilIdle(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(styles) << "closed without a question";
        EXPECT_EQ(styles->List1->item(2)->text(), "13  Funk");
        const int before = Questions();
        boxes.queueAnswers({AnswerYes});
        FileMenu(styles, "mnuChiudi");
        EXPECT_EQ(Questions(), before + 1);
        FileMenu(again, "mnuSalva");
        const QByteArray sty = folder.read("A.sty");
        EXPECT_EQ(StyBlkEntryName(FileRow("A.arr", 16).userStyle(), sty).trimmed(), "Disco");
        const std::vector<QByteArray> names = StyNames(sty);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Funk"), 1);
    }
}

// ---- Two windows on one style file ----

namespace {

// How the user saves each window.
enum class SaveBy { FileSave, CloseYes, SaveAsOwnName, Exit };

struct TwoWindowsCase {
    const char* what;
    bool styleWindowFirst; // the style window is opened and saved first
    bool sameEntry;        // the style window's "Funk" goes into the entry "Soul" took
    SaveBy by;
};

void PrintTo(const TwoWindowsCase& c, std::ostream* os)
{
    *os << c.what;
}

class TwoWindows : public ArrSave, public ::testing::WithParamInterface<TwoWindowsCase> {
protected:
    // The names of the 16 entries of a style file ("" for an absent one).
    static std::vector<QByteArray> Entries(const QByteArray& file)
    {
        std::vector<QByteArray> names;
        for (int k = 0; k < 16; ++k)
            names.push_back(StyBlkEntryLen(k, file) > 0 ? StyBlkEntryName(k, file).trimmed() : QByteArray());
        return names;
    }
    // The names the style window's 16 style rows show.
    static std::vector<QByteArray> Rows(frmStyUN* w)
    {
        std::vector<QByteArray> names;
        for (int k = 0; k < 16; ++k)
            names.push_back(w->List1->item(StyIdxToSlot(k))->text().mid(4).trimmed().toLatin1());
        return names;
    }
};

} // namespace

TEST_P(TwoWindows, EveryStyleSavedIsInTheFileAndEveryRowPlaysItsOwn)
{
    // A.arr plays "Solo" (user style 1) in row 0; A.sty holds "Solo". An arrangement file
    // window on A.arr and a style file window on A.sty (File > Open Sty) are open. In the
    // first, an arrangement of B.arr that plays "Soul" is pasted into row 16: "Soul" takes
    // entry 1 of its block. In the second, "Funk" from F.sty is pasted into entry 1 too, or
    // into entry 2. Both windows are saved, in either order, the same way. Then A.sty holds
    // "Solo", "Soul" and "Funk" once each, and A.arr's rows play "Solo" and "Soul". A window
    // still open shows what the file holds. The user is told only where a style of the
    // style window's went beside another saved into its entry meanwhile.
    const TwoWindowsCase& c = GetParam();
    Start();
    file("A.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}}));
    file("A.sty", StyFile({"Solo"}));
    file("B.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}}));
    file("B.sty", StyFile({"Soul"}));
    file("F.sty", StyFile({"Funk"}));
    QPointer<frmArrU> song;
    QPointer<frmStyUN> styles;
    if (c.styleWindowFirst)
        styles = OpenSty("A");
    song = Open("A");
    if (!c.styleWindowFirst)
        styles = OpenSty("A");
    frmArrU* b = Open("B");
    frmStyUN* funk = OpenSty("F");
    ASSERT_TRUE(song && styles && b && funk);
    CopyPaste(b, 0, song, 16);
    ASSERT_EQ(ArrDocRecord(song->Tag, 16).userStyle(), 1);
    StyleCopied(funk, 0, styles, c.sameEntry ? 1 : 2);
    ASSERT_EQ(DocByte(styles->Tag, HdrStyModified), 1);

    const auto save = [&](ChildWindow* w, bool styleWindow) {
        switch (c.by) {
        case SaveBy::FileSave:
            FileMenu(w, "mnuSalva");
            break;
        case SaveBy::CloseYes: // the question answered Yes
            FileMenu(w, "mnuChiudi");
            break;
        case SaveBy::SaveAsOwnName:
            dialogs.queueChoice(stem(styleWindow ? "A.sty" : "A.arr"), styleWindow ? SaveSty : SaveArr);
            FileMenu(w, "mnuSalvaAs");
            break;
        case SaveBy::Exit:
            break;
        }
    };
    if (c.by == SaveBy::Exit) {
        // Every question answered Yes; the windows are asked in the order they were opened.
        item("mnuExit")->trigger();
        EXPECT_FALSE(main->isVisible()) << "the program ended";
    } else if (c.styleWindowFirst) {
        save(styles, true);
        save(song, false);
    } else {
        save(song, false);
        save(styles, true);
    }

    const QByteArray sty = folder.read("A.sty");
    const std::vector<QByteArray> entries = Entries(sty);
    for (const QByteArray name : {"Solo", "Soul", "Funk"})
        EXPECT_EQ(std::count(entries.begin(), entries.end(), name), 1) << name.constData();
    ASSERT_GE(FileRow("A.arr", 0).userStyle(), 0);
    ASSERT_GE(FileRow("A.arr", 16).userStyle(), 0);
    EXPECT_EQ(entries[FileRow("A.arr", 0).userStyle()], "Solo");
    EXPECT_EQ(entries[FileRow("A.arr", 16).userStyle()], "Soul");
    // Told: the style window, saved after the arrangement window, found "Soul" in the entry
    // it had given "Funk", and saved "Funk" into the first free entry A.arr does not play.
    if (c.sameEntry && !c.styleWindowFirst)
        EXPECT_EQ(Messages(), std::vector<QString>{ErrMsgText(42, "12 Funk -> 13")});
    else
        EXPECT_TRUE(Messages().empty()) << Messages().front().toStdString();

    if (song) {
        EXPECT_EQ(DocByte(song->Tag, HdrDocModified) + DocByte(song->Tag, HdrStyModified), 0);
        EXPECT_EQ(StyBlkImage(StyDocBlock(song->Tag)), StyBlkImage(sty));
        EXPECT_EQ(StyleShown(song, 16), "Soul (U" + ArrRowLabel(FileRow("A.arr", 16).userStyle()) + ")");
    }
    if (styles) {
        EXPECT_EQ(DocByte(styles->Tag, HdrStyModified), 0);
        EXPECT_EQ(Rows(styles), entries);
        EXPECT_EQ(styles->Text3->text(), QString::number(sty.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, TwoWindows,
    ::testing::Values(TwoWindowsCase{"FileSaveArrFirstSameEntry", false, true, SaveBy::FileSave},
                      TwoWindowsCase{"FileSaveArrFirstOtherEntry", false, false, SaveBy::FileSave},
                      TwoWindowsCase{"FileSaveStyFirstSameEntry", true, true, SaveBy::FileSave},
                      TwoWindowsCase{"FileSaveStyFirstOtherEntry", true, false, SaveBy::FileSave},
                      TwoWindowsCase{"CloseYesArrFirstSameEntry", false, true, SaveBy::CloseYes},
                      TwoWindowsCase{"CloseYesArrFirstOtherEntry", false, false, SaveBy::CloseYes},
                      TwoWindowsCase{"CloseYesStyFirstSameEntry", true, true, SaveBy::CloseYes},
                      TwoWindowsCase{"CloseYesStyFirstOtherEntry", true, false, SaveBy::CloseYes},
                      TwoWindowsCase{"SaveAsArrFirstSameEntry", false, true, SaveBy::SaveAsOwnName},
                      TwoWindowsCase{"SaveAsArrFirstOtherEntry", false, false, SaveBy::SaveAsOwnName},
                      TwoWindowsCase{"SaveAsStyFirstSameEntry", true, true, SaveBy::SaveAsOwnName},
                      TwoWindowsCase{"SaveAsStyFirstOtherEntry", true, false, SaveBy::SaveAsOwnName},
                      TwoWindowsCase{"ExitArrOpenedFirstSameEntry", false, true, SaveBy::Exit},
                      TwoWindowsCase{"ExitArrOpenedFirstOtherEntry", false, false, SaveBy::Exit},
                      TwoWindowsCase{"ExitStyOpenedFirstSameEntry", true, true, SaveBy::Exit},
                      TwoWindowsCase{"ExitStyOpenedFirstOtherEntry", true, false, SaveBy::Exit}),
    [](const ::testing::TestParamInfo<TwoWindowsCase>& info) { return std::string(info.param.what); });

