// Opening a list window sends nothing: every list window, opened every way the user opens it
// (the menus, the recent files, the start's reopening with the Load options on, the imports,
// the database editor's Open, Show Styles with the editor's style pick armed), then activated
// one after another and cascaded, leaves the instrument, the status line, the documents and
// the edited arrangement alone, chooses no row and offers no Edit. The windows are shown in
// an active main window, so the lists get the keyboard focus as they do for the user.
#include "arrangements/arredit.h"
#include "arrangements/arrlist.h"
#include "arrangements/arrwindow.h"
#include "arrangements/frmarru.h"
#include "arrangements/frmeditarr.h"
#include "base/arrpick.h"
#include "dbarr/frmeditdbarr.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "base/winstate.h"
#include "platform/bytes.h"
#include "files/filestate.h"
#include "files/importimages.h"
#include "files/windoc.h"
#include "programs/prglistwindow.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "programs/frmeditprg.h"
#include "programs/frmmultisample.h"
#include "programs/prgedit.h"
#include "support/mouseclicks.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <functional>

using namespace v40;

namespace {

class QuietOpening;

struct OpenWay {
    const char* name;
    // Before the start: the settings the start reads (document rows, layout rows).
    std::function<void(QuietOpening&)> beforeStart;
    // After the start: what the user does to get there (Mark() ends the preparations), then
    // the opening itself.
    std::function<void(QuietOpening&)> open;
    // What else the way must leave as it is.
    std::function<void(QuietOpening&)> check;
};

class QuietOpening : public test::ArrWindowTest, public ::testing::WithParamInterface<OpenWay> {
public:
    // The ways reach the fixture's helpers.
    using ArrWindowTest::Open;
    using MainWindowTest::file;
    using MainWindowTest::folder;
    using MainWindowTest::item;
    using MainWindowTest::main;
    using MainWindowTest::stem;
    using ArrWindowTest::dialogs;

    void SetUp() override
    {
        ArrWindowTest::SetUp();
        PrgEditOpen = PerfEditOpen = PrgEditChanged = false;
        PrgEditor = {};
        PrgEditorRegister();
        MsList = {};
        MsListRegister();
        DBArrWinOpen = false;
        DBArrListRefill = nullptr;
        DBArrBuf.clear();
        file("d40Prg", test::prgImage());
        // Two arrangements with their companion program and style files, a program file, a
        // style file and a backing-sequence file.
        file("Song.arr", test::ArrFile({{0, test::Rec("Ballad")}, {1, test::WithTrack(test::Rec("Swing"), 3, 0, 5)}}));
        file("Song.prg", test::prgImage());
        file("Song.sty", test::templateImage());
        file("Other.arr", test::ArrFile({{0, test::Rec("Polka")}}));
        file("Other.pgg", test::prgImage(true));
        file("Tunes.bsq", test::bsqImage());
        // Every Load option on, another file in the instrument, and the instrument in SONG
        // PLAY: a row click would send the mode, the banks and a select.
        LoadArrOpt = LoadStyOpt = LoadPrgOpt = true;
        ArrLoadedName = StyLoadedName = PrgLoadedName = QStringLiteral("Elsewhere");
        InstrMode = ModeSongPlay;
    }
    void TearDown() override
    {
        ArrWindowTest::TearDown();
        PrgEditOpen = PerfEditOpen = PrgEditChanged = false;
        PrgEditor = {};
        MsList = {};
        DBArrWinOpen = false;
        DBArrListRefill = nullptr;
        DBArrBuf.clear();
    }

    // The main window with the recording output open, as the start opens the saved device
    // before the main window loads; the main window is the active window.
    void StartProgram()
    {
        midi.outputs = {"Arranger"};
        MidiOutCountDevices();
        MidiOutDev = 0;
        ASSERT_EQ(MidiOutOpen(), 0);
        midi.clearLog();
        OpenMain();
        main->activateWindow();
        Settle();
        ASSERT_TRUE(main->isActiveWindow());
    }
    // Runs what the windows' timers and the event loop have due.
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            timers.runUntilIdle(2000);
        }
        QApplication::processEvents();
    }
    // The end of the preparations: what follows must leave all this as it is.
    void Mark()
    {
        Settle();
        marked_ = true;
        midi.clearLog();
        boxes.clear();
        labels_ = Labels();
        editBuf_ = ArrEditBuf;
        prgEditBuf_ = PrgEditBuf;
    }
    // A window the preparations worked in: the checks of an untouched window skip it.
    void Touched(ChildWindow* w) { touched_.push_back(w); }
    bool WasTouched(ChildWindow* w) const
    {
        return std::find(touched_.begin(), touched_.end(), QPointer<ChildWindow>(w)) != touched_.end();
    }
    bool Marked() const { return marked_; }
    QStringList Labels() const
    {
        return {main->LabelArr->text(), main->LabelSty->text(), main->LabelPrg->text(), ArrLoadedName,
                StyLoadedName, PrgLoadedName};
    }
    // Every window that is open now, activated by the user one after the other, then the
    // Window menu's Cascade.
    void ActivateEach()
    {
        for (ChildWindow* w : main->Children()) {
            main->MdiArea->setActiveSubWindow(w);
            Settle();
        }
        item("mnuWCascade")->trigger();
        Settle();
    }
    frmArrU* ArrWindow(int n) const { return qobject_cast<frmArrU*>(FrmArrUInst[n].data()); }
    void Import(const char* itemName, const QString& path)
    {
        dialogs.queueChoice(path);
        item(QLatin1String(itemName))->trigger();
    }
    void OpenPrg(const QString& name)
    {
        dialogs.queueChoice(folder.path(name));
        item("mnuApriPrg")->trigger();
    }
    void Close(ChildWindow* w)
    {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Settle();
    }

    QStringList labels_;
    QByteArray editBuf_;
    QByteArray prgEditBuf_;
    std::vector<QPointer<ChildWindow>> touched_;

private:
    bool marked_ = false;
};

// Settings rows of the start folder's files.
template <typename Row>
void RowOf(Row& row, const QString& path)
{
    row.Path = DocRowPathField(path);
    row.State = 1;
}

// The arrangement editor open on row 11 of Song.arr with its style field armed.
void EditorWithStylePick(QuietOpening& t)
{
    frmArrU* w = t.Open("Song");
    ASSERT_TRUE(w);
    t.Touched(w);
    test::ClickListRow(w->List1, 0);
    t.Settle();
    w->CommEdit->click();
    t.Settle();
    auto* editor = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
    ASSERT_TRUE(editor);
    test::ClickAt(editor->Text1[ArrPickFieldStyle], editor->Text1[ArrPickFieldStyle]->rect().center());
    ASSERT_TRUE(PickStyle);
}

// A database of the start folder listing Song.arr under ID 3.
void WriteDatabase(QuietOpening& t)
{
    QByteArray db = DBArrEmptyImage(t.folder.folder());
    const int off = DBArrSlotOffset(DBArrSlotFirst);
    db.replace(off, DBArrNameSize, bytes::padRight("Song", DBArrNameSize, ' '));
    db[off + 24] = 3;
    db[DBArrIdTableOffset] = 1;
    t.file(QStringLiteral("d40DBArr"), db);
}

const std::vector<OpenWay>& Ways()
{
    static const std::vector<OpenWay> ways = {
        {"FileOpenArr", {}, [](QuietOpening& t) {
             t.Mark();
             ASSERT_TRUE(t.Open("Song"));
         }, {}},
        {"FileOpenStyAndBsq", {}, [](QuietOpening& t) {
             t.Mark();
             t.dialogs.queueChoice(t.stem("Song.sty"));
             t.item("mnuApriSty")->trigger();
             t.Settle();
             t.dialogs.queueChoice(t.stem("Tunes.bsq"));
             t.item("mnuApriBSQ")->trigger();
         }, [](QuietOpening&) { EXPECT_TRUE(ChildOpen(FrmStyUNInst[1]) && ChildOpen(FrmBsqInst[1])); }},
        {"RecentArrangementFile", {}, [](QuietOpening& t) {
             frmArrU* w = t.Open("Song");
             ASSERT_TRUE(w);
             t.Close(w);
             t.Mark();
             t.main->mnuRecentFile_Click(1);
         }, {}},
        {"FileOpenPrgWithTheProgramEditorOpen", {}, [](QuietOpening& t) {
             // The editor holds a changed program of another file: nothing asks about it.
             t.OpenPrg("Other.pgg");
             auto* other = qobject_cast<PrgListWindow*>(FrmPrgUNInst[1].data());
             ASSERT_TRUE(other);
             t.Touched(other);
             test::ClickListRow(other->List1, 2);
             t.Settle();
             t.main->mnuEdit_Click();
             t.Settle();
             ASSERT_TRUE(PrgEditOpen);
             PrgEditChanged = true;
             t.Mark();
             t.OpenPrg("Song.prg");
         }, [](QuietOpening&) { EXPECT_TRUE(PrgEditChanged); }},
        {"RecentProgramFile", {}, [](QuietOpening& t) {
             t.OpenPrg("Song.prg");
             ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
             t.Close(FrmPrgUNInst[1]);
             t.Mark();
             t.main->mnuRecentFile_Click(1);
         }, {}},
        {"StartReopensEveryWindow", [](QuietOpening& t) {
             RowOf(ArrDocTab[1], t.stem("Song"));
             RowOf(ArrDocTab[2], t.stem("Other"));
             RowOf(PrgDocTab[1], t.stem("Song"));
             RowOf(PrgDocTab[2], t.stem("Other"));
             PrgDocTab[2].Pgg = 1;
             RowOf(BsqDocTab[1], t.stem("Tunes"));
             for (int kind = WinArrA; kind <= WinPerc; ++kind)
                 WinLayout[kind].State = 1;
         }, {}, [](QuietOpening&) {
             EXPECT_TRUE(ChildOpen(FrmArrUInst[2]) && ChildOpen(FrmPrgUNInst[2]) && ChildOpen(FrmArrABInst[WinArrB])
                         && ChildOpen(FrmDrumInst[WinPerc]) && ChildOpen(FrmBsqInst[1]));
         }},
        {"FactoryListsFromTheViewMenu", {}, [](QuietOpening& t) {
             t.Mark();
             for (const char* name : {"mnuArrA", "mnuArrB", "mnuStyA", "mnuStyB", "mnuWProgA", "mnuWProgB", "mnuWProgC",
                                      "mnuWProgD", "mnuWProgE", "mnuDrum", "mnuPerc", "mnuMultisample"}) {
                 t.item(QLatin1String(name))->trigger();
                 t.Settle();
             }
         }, {}},
        {"UserWindows", [](QuietOpening& t) {
             ArrDocTab[DocUserSlot].Path = DocRowPathField(t.stem("Song"));
             PrgDocTab[DocUserSlot].Path = DocRowPathField(t.stem("Song"));
         }, [](QuietOpening& t) {
             t.Mark();
             t.item("mnuArrU")->trigger();
             t.Settle();
             t.item("mnuPrgU")->trigger();
         }, {}},
        {"NewFiles", {}, [](QuietOpening& t) {
             t.Mark();
             for (const char* name : {"mnuNuovoArr", "mnuNuovoSty", "mnuNuovoPrg"}) {
                 t.item(QLatin1String(name))->trigger();
                 t.Settle();
             }
         }, {}},
        {"ShowStylesWithTheStylePickArmed", {}, [](QuietOpening& t) {
             EditorWithStylePick(t);
             ArrEditChanged = false;
             t.Mark();
             ASSERT_TRUE(PickStyle);
             t.ArrWindow(1)->CommShowSty->click();
             t.Settle();
             t.item("mnuStyA")->trigger();
         }, [](QuietOpening& t) {
             EXPECT_TRUE(ArrEditBuf == t.editBuf_) << "no style was picked";
             EXPECT_FALSE(ArrEditChanged);
             EXPECT_TRUE(PickStyle) << "the pick is still armed";
         }},
        {"DatabaseEditorOpen", WriteDatabase, [](QuietOpening& t) {
             t.main->mnuWEditDBArr_Click();
             auto* editor = qobject_cast<frmEditDBArr*>(FrmEditDBArr.data());
             ASSERT_TRUE(editor);
             t.Touched(editor);
             t.Settle();
             test::ClickListRow(editor->List1, 2);
             t.Mark();
             editor->CommApri->click();
         }, [](QuietOpening& t) {
             frmArrU* w = t.ArrWindow(1);
             ASSERT_TRUE(w);
             EXPECT_EQ(w->Text1->text(), ArrIdText(3)) << "the window keeps its database ID";
         }},
        {"DatabaseEditor", WriteDatabase, [](QuietOpening& t) {
             t.Mark();
             t.item("mnuWEditDBArr")->trigger();
         }, [](QuietOpening&) { EXPECT_TRUE(ChildOpen(FrmEditDBArr)); }},
        {"Imports", {}, [](QuietOpening& t) {
             t.file("Old.arr", test::arrI30Image());
             t.file("Older.arr", test::arrOldImage());
             t.file("Old.prg", test::prgI30Image());
             t.file("Old.pcg", test::pcgImage());
             t.Mark();
             t.Import("mnuImportaArri30", t.stem("Old.arr"));
             t.Settle();
             t.Import("mnuImportaArri5", t.stem("Older.arr"));
             t.Settle();
             t.Import("mnuImportaPrgi30", t.stem("Old.prg"));
             t.Settle();
             t.Import("mnuImportaPcgi5", t.stem("Old.pcg"));
         }, {}},
        {"ClosingAnotherWindow", {}, [](QuietOpening& t) {
             ASSERT_TRUE(t.Open("Song"));
             t.OpenPrg("Song.prg");
             frmArrU* other = t.Open("Other");
             ASSERT_TRUE(other);
             t.Mark();
             t.Close(other);
         }, {}},
    };
    return ways;
}

// Messages in short: the first bytes of each.
std::string Brief(const std::vector<QByteArray>& messages)
{
    std::string out = std::to_string(messages.size()) + " messages:";
    for (const QByteArray& m : messages)
        out += " [" + m.left(8).toHex(' ').toStdString() + (m.size() > 8 ? " ..]" : "]");
    return out;
}

void PrintTo(const OpenWay& way, std::ostream* os)
{
    *os << way.name;
}

std::string WayName(const ::testing::TestParamInfo<OpenWay>& info)
{
    return info.param.name;
}

} // namespace

TEST_P(QuietOpening, SendsNothingChoosesNoRowAndOffersNoEdit)
{
    const OpenWay& way = GetParam();
    if (way.beforeStart)
        way.beforeStart(*this);
    const bool atStart = !way.open;
    if (atStart) {
        // The start itself: only the saved mode is sent.
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        Settle();
        const std::vector<QByteArray> mode{ModeChangeMsg(InstrModeTab[ModeSongPlay].modeByte)};
        EXPECT_TRUE(sent() == mode) << Brief(sent());
        Mark();
    } else {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        way.open(*this);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Marked());
    }
    Settle();
    ActivateEach();

    EXPECT_TRUE(sent().empty()) << Brief(sent());
    EXPECT_TRUE(boxes.shown().empty()) << (boxes.shown().empty() ? "" : boxes.shown()[0].text.toStdString());
    EXPECT_EQ(Labels(), labels_);
    EXPECT_TRUE(ArrEditBuf == editBuf_) << "the edited arrangement changed";
    EXPECT_TRUE(PrgEditBuf == prgEditBuf_) << "the edited program changed";
    EXPECT_FALSE(enabled("mnuEdit")) << "Edit waits for a row";
    int opened = 0;
    for (ChildWindow* w : main->Children()) {
        if (WasTouched(w))
            continue;
        ++opened;
        const std::string name = w->windowTitle().toStdString();
        // The backing-sequence window shows its first song's tracks, as it does once loaded.
        const int expectedRow = w->Kind() == WinBsqFile ? 0 : -1;
        for (QListWidget* list : w->findChildren<QListWidget*>())
            EXPECT_EQ(list->currentRow(), expectedRow) << name;
        // Edit, and the database editor's Open and Delete, wait for a chosen row.
        for (const char* button : {"CommEdit", "CommApri", "CommDelete"}) {
            if (auto* b = w->findChild<QPushButton*>(QLatin1String(button))) {
                EXPECT_FALSE(b->isEnabled()) << name << ": " << button;
            }
        }
        if (auto* arr = qobject_cast<frmArrU*>(w)) {
            EXPECT_TRUE(arr->Text2->text().isEmpty()) << name << ": no program box before a click";
            EXPECT_TRUE(arr->Combo1->currentText().isEmpty()) << name << ": no style box before a click";
        }
    }
    EXPECT_GT(opened, 0) << "the way leaves an untouched window to check";
    if (way.check)
        way.check(*this);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, QuietOpening, ::testing::ValuesIn(Ways()), WayName);
