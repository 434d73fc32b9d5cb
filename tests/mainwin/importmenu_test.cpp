#include "base/pathnames.h"
#include "files/dbarr.h"
#include "files/docslots.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/imports.h"
#include "files/importimages.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "platform/bytes.h"
#include "support/scriptedfiledialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

using namespace v40;

namespace {

class ImportMenu : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        DBArrAutoAdd = false;
        test::MainWindowTest::TearDown();
    }
    // File > Import > `item` choosing `path` (filter left as the dialog starts).
    void Import(const char* itemName, const QString& path)
    {
        dialogs.queueChoice(path);
        item(QLatin1String(itemName))->trigger();
    }
    static QByteArray Body(const ChildWindow* w, int len) { return bytes::mid(w->Tag, DocBodyPos, len); }
    static bool RecentEmpty() { return RecentFileRowFree(1); }
    void Close(ChildWindow* window)
    {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static int Used(const std::array<int16_t, 9>& marks)
    {
        int n = 0;
        for (int i = 1; i <= 8; ++i)
            n += marks[i] != 0;
        return n;
    }

    test::ScriptedFileDialogs dialogs;
};

} // namespace

TEST_F(ImportMenu, AnI30ArrangementFileOpensAsTwoImportedWindows)
{
    OpenMain();
    const QByteArray i30 = test::arrI30Image();
    Import("mnuImportaArri30", file("Bank.arr", i30));
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    ASSERT_TRUE(ChildOpen(FrmArrUInst[2]));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dialogs.openRequests().at(0).filterIndex, 1);
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        ChildWindow* w = FrmArrUInst[n];
        EXPECT_EQ(w->windowTitle(), QStringLiteral("File Arr - Bank.arr (%1)").arg(n));
        EXPECT_EQ(DocPathOf(w->Tag), stem("Bank"));
        EXPECT_EQ(Body(w, ArrFileSize), ArrI30Bank(i30, n));
        EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 1);
        EXPECT_EQ(DocByte(w->Tag, HdrDocConverted), 1);
        EXPECT_EQ(DocByte(w->Tag, HdrStyLinked), 0);
        EXPECT_EQ(DocByte(w->Tag, HdrPrgLinked), 0);
    }
    EXPECT_FALSE(ImportI30Arr);
    // Cascaded, not one over the other.
    EXPECT_EQ(FrmArrUInst[1]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_GT(FrmArrUInst[2]->geometry().top(), 0);
    EXPECT_EQ(FrmArrUInst[2]->geometry().top(), FrmArrUInst[2]->geometry().left());
    EXPECT_TRUE(RecentEmpty()) << "the import lists nothing";
    EXPECT_EQ(Used(ArrSlotUsed), 2);
    EXPECT_FALSE(enabled("mnuSalva")) << "no Save for a converted document";
    EXPECT_FALSE(enabled("mnuLoadSty"));

    // Save goes through Save As: the i30 file is never written over.
    dialogs.queueCancel();
    main->mnuSalva_Click();
    EXPECT_EQ(dialogs.saveRequests().size(), 1u);
    EXPECT_EQ(folder.read("Bank.arr"), i30);
    dialogs.queueChoice(stem("Second.arr"), 1);
    item("mnuSalvaAs")->trigger();
    EXPECT_EQ(folder.read("Second.arr"), ArrI30Bank(i30, 2));
    EXPECT_EQ(DocByte(FrmArrUInst[2]->Tag, HdrDocConverted), 0);
    EXPECT_TRUE(enabled("mnuSalva"));

    // Closing the other one asks; Yes saves through Save As, whose Cancel keeps it open.
    boxes.queueAnswers({AnswerYes});
    dialogs.queueCancel();
    Close(FrmArrUInst[1]);
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(dialogs.saveRequests().size(), 3u);
    boxes.queueAnswers({AnswerNo});
    Close(FrmArrUInst[1]);
    EXPECT_FALSE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(ArrSlotUsed[1], 0);
    EXPECT_EQ(folder.read("Bank.arr"), i30);
}

TEST_F(ImportMenu, NoWindowNumberIsKeptByAnImportThatOpensNothing)
{
    OpenMain();
    const QString bank = file("Bank.arr", test::arrI30Image());
    // One arrangement number free: nothing happens, not even the dialog.
    for (int n = 1; n <= 7; ++n)
        ArrSlotUsed[n] = 1;
    item("mnuImportaArri30")->trigger();
    EXPECT_EQ(dialogs.shown(), 0);
    EXPECT_EQ(ArrSlotUsed[8], 0);
    ArrSlotUsed.fill(0);

    // Cancel, a refused file, a file gone, one already open: every number free again.
    const QString song = file("Song.arr", test::arrImage());
    struct Case {
        const char* item;
        std::optional<QString> choice; // nullopt: Cancel
        const char* message;           // "": none
    };
    const Case cases[] = {
        {"mnuImportaArri30", std::nullopt, ""},
        {"mnuImportaArri30", song, "Error reading "},
        {"mnuImportaArri30", stem("Gone.arr"), "File not found"},
        {"mnuImportaPrgi30", std::nullopt, ""},
        {"mnuImportaPrgi30", file("Prog.prg", test::prgImage()), "Data format error"},
        {"mnuImportaPrgi30", file("Notes.txt", test::prgI30Image()), "Error reading Notes.txt"},
        {"mnuImportaArri5", song, "Error reading "},
        {"mnuImportaArri5", file("Short.arr", test::arrOldImage().chopped(1)), "Error reading "},
        {"mnuImportaPcgi5", file("Short.pcg", test::pcgImage(PcgReadSize - 1)), "Data format error"},
        {"mnuImportaPcgi5", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + (c.choice ? c.choice->toStdString() : "Cancel"));
        boxes.clear();
        if (c.choice)
            dialogs.queueChoice(*c.choice);
        else
            dialogs.queueCancel();
        item(QLatin1String(c.item))->trigger();
        EXPECT_EQ(Used(ArrSlotUsed) + Used(PrgSlotUsed), 0);
        EXPECT_EQ(main->Children().size(), 0);
        EXPECT_FALSE(ImportOldArr || ImportI30Arr || ImportPcg || ImportI30Prg);
        if (*c.message) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.message);
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
    }

    // The file already open in an arrangement window: "File already open".
    dialogs.queueChoice(song);
    item("mnuApriArr")->trigger();
    boxes.clear();
    Import("mnuImportaArri30", stem("Song.arr"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File already open");
    EXPECT_EQ(boxes.shown()[0].title, "Opening Song.arr");
    EXPECT_EQ(Used(ArrSlotUsed), 1);
    (void)bank;
}

TEST_F(ImportMenu, AnI30ProgramFileOpensAsTwoConvertedWindowsNotReopenedAtStart)
{
    OpenMain();
    const QByteArray i30 = test::prgI30Image();
    Import("mnuImportaPrgi30", file("Bank.prg", i30));
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[2]));
    EXPECT_TRUE(boxes.shown().empty());
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        ChildWindow* w = FrmPrgUNInst[n];
        EXPECT_EQ(Body(w, PrgFileSize), PrgI30Bank(i30, n));
        EXPECT_EQ(DocPathOf(w->Tag), stem("Bank"));
        EXPECT_EQ(DocByte(w->Tag, HdrPrgModified), 1);
        EXPECT_EQ(DocByte(w->Tag, HdrDocConverted), 3);
    }
    EXPECT_EQ(bytes::mid(FrmPrgUNInst[2]->Tag, DocBodyPos + 48, 5), "Prog2");
    EXPECT_FALSE(ImportI30Prg);
    EXPECT_EQ(FrmPrgUNInst[1]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_GT(FrmPrgUNInst[2]->geometry().top(), 0) << "cascaded, not one over the other";
    EXPECT_EQ(Used(PrgSlotUsed), 2);

    // Save goes through Save As.
    dialogs.queueCancel();
    main->mnuSalva_Click();
    EXPECT_EQ(dialogs.saveRequests().size(), 1u);
    EXPECT_EQ(folder.read("Bank.prg"), i30);

    // Closing the program without saving them: they are not reopened at the next start.
    boxes.queueAnswers({AnswerNo, AnswerNo});
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(PrgDocTab[1].State, 0);
    EXPECT_EQ(PrgDocTab[2].State, 0);
    EXPECT_EQ(folder.read("Bank.prg"), i30);
}

TEST_F(ImportMenu, TwoEntersOnSaveAsOfAnImportLeaveItsSourceWhole)
{
    // Save As of an i30 import proposes the name of the file it came from. With the toolkit's
    // own dialog and box, Enter in the dialog and Enter on the overwrite question answer No:
    // the dialog stays and the old-model file is not replaced.
    OpenMain();
    const QByteArray i30 = test::prgI30Image();
    Import("mnuImportaPrgi30", file("Bank.prg", i30));
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    FrmPrgUNInst[1]->Show();

    setFileDialogs(nullptr);
    setMessageBoxes(nullptr);
    auto enter = [](QWidget* w) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &key);
        }
    };
    QString proposed, question;
    bool dialogStayed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        proposed = name ? name->text() : QString();
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                question = box->text();
                enter(box);
            }
        });
        if (name)
            enter(name);
        dialogStayed = dialog->isVisible();
        dialog->reject();
    });
    // Should a step not find its dialog, nothing may wait for a user: whatever is still
    // open is closed.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            open->reject();
    });
    guard.start(10000);
    main->mnuSalva_Click();
    guard.stop();
    setMessageBoxes(&boxes);
    setFileDialogs(&dialogs);

    EXPECT_EQ(proposed, "Bank.prg");
    EXPECT_EQ(question, "Bank.prg already exists.\nDo you want to replace it?");
    EXPECT_TRUE(dialogStayed);
    EXPECT_EQ(folder.read("Bank.prg"), i30);
    EXPECT_EQ(DocByte(FrmPrgUNInst[1]->Tag, HdrDocConverted), 3) << "still the unsaved import";
}

TEST_F(ImportMenu, AnI30StyleFileBecomesThreeStyleFilesInWindows)
{
    OpenMain();
    std::vector<int> lengths(48, 0);
    lengths[0] = 1176;
    lengths[16] = 1176;
    lengths[17] = 41;
    lengths[32] = 1176;
    const QByteArray i30 = test::styI30Image(lengths);
    Import("mnuImportaStyi30", file("Bank.sty", i30));
    EXPECT_TRUE(boxes.shown().empty());
    const StyI30Images images = StyImportI30Images(i30);
    for (int f = 1; f <= 3; ++f) {
        SCOPED_TRACE(f);
        const QString name = QStringLiteral("Bank-%1.sty").arg(f);
        EXPECT_EQ(folder.read(name), images.files[f - 1]);
        ASSERT_TRUE(ChildOpen(FrmStyUNInst[f]));
        EXPECT_EQ(DocPathOf(FrmStyUNInst[f]->Tag), stem(QStringLiteral("Bank-%1").arg(f)));
        EXPECT_EQ(StyDocTab[f].ArrLinked, 0);
        EXPECT_EQ(DocRowPathText(RecentFiles[f].Path), stem(QStringLiteral("Bank-%1").arg(f)));
    }
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_TRUE(enabled("mnuWindow"));
    EXPECT_EQ(folder.read("Bank.sty"), i30);
    // Cascaded: each window below and right of the one before, the last one in front.
    EXPECT_LT(FrmStyUNInst[1]->LeftTwips(), FrmStyUNInst[2]->LeftTwips());
    EXPECT_LT(FrmStyUNInst[2]->TopTwips(), FrmStyUNInst[3]->TopTwips());
    EXPECT_EQ(main->ActiveChild(), FrmStyUNInst[3]);

    // Imported again while Bank-2.sty is open: refused before anything is written.
    Close(FrmStyUNInst[1]);
    Close(FrmStyUNInst[3]);
    QFile::remove(folder.path("Bank-1.sty"));
    boxes.clear();
    Import("mnuImportaStyi30", stem("Bank.sty"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File already open");
    EXPECT_EQ(boxes.shown()[0].title, "Opening Bank-2.sty");
    EXPECT_FALSE(folder.exists("Bank-1.sty"));
    Close(FrmStyUNInst[2]);

    // With two style numbers free, two windows open; the third file is still written.
    for (int n = 1; n <= 6; ++n)
        StySlotUsed[n] = 1;
    boxes.clear();
    Import("mnuImportaStyi30", stem("Bank.sty"));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(ChildOpen(FrmStyUNInst[7]));
    EXPECT_TRUE(ChildOpen(FrmStyUNInst[8]));
    EXPECT_EQ(DocPathOf(FrmStyUNInst[8]->Tag), stem("Bank-2"));
    EXPECT_EQ(folder.read("Bank-3.sty"), images.files[2]);
    EXPECT_FALSE(enabled("mnuApriSty"));
    EXPECT_EQ(StatusLineText(), "");
    StySlotUsed.fill(0);

    // This instrument's own style file is no i30 file.
    boxes.clear();
    Import("mnuImportaStyi30", file("Mine.sty", test::styBlock({test::style("A", 20)})));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Importing Mine");
    EXPECT_FALSE(folder.exists("Mine-1.sty"));
}

TEST_F(ImportMenu, AnOldArrangementFileOpensConvertedAndJoinsTheDatabase)
{
    OpenMain();
    DBArrAutoAdd = true;
    boxes.queueAnswers({AnswerYes});
    QByteArray old = test::arrOldImage();
    old.replace(ArrOldRecordOffset, 10, "Old Waltz ");
    Import("mnuImportaArri5", file("Old.arr", old));
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    ChildWindow* w = FrmArrUInst[1];
    EXPECT_EQ(Body(w, ArrFileSize), ArrConvI5(old));
    EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 1);
    EXPECT_EQ(DocByte(w->Tag, HdrDocConverted), 1);
    EXPECT_EQ(DocByte(w->Tag, HdrStyLinked), 0);
    EXPECT_TRUE(w->List1->item(0)->text().contains("Old Waltz"));
    EXPECT_FALSE(ImportOldArr);
    // No database yet: it asks to make one in the file's folder, and lists the file.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Edit d40DBArr");
    EXPECT_EQ(DBArrLookup(stem("Old")), 3);
    // The window shows the ID it got, as File > Open Arr's window does.
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), "3");
    EXPECT_EQ(ArrDocTab[1].DbId, 3);

    // With the option off nothing goes to the database.
    DBArrAutoAdd = false;
    boxes.clear();
    Import("mnuImportaArri5", file("Other.arr", old));
    ASSERT_TRUE(ChildOpen(FrmArrUInst[2]));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(DBArrLookup(stem("Other")), 0);
}

TEST_F(ImportMenu, APcgFileOpensItsProgramsInTheTemplate)
{
    OpenMain();
    const QByteArray templ = test::prgImage();
    file("d40Prg", templ);
    const QByteArray pcg = test::pcgImage();
    Import("mnuImportaPcgi5", file("Old.pcg", pcg));
    EXPECT_EQ(dialogs.openRequests().at(0).filterIndex, 6);
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(Body(FrmPrgUNInst[1], PrgFileSize), PcgConvI5(pcg, templ));
    EXPECT_EQ(DocPathOf(FrmPrgUNInst[1]->Tag), stem("Old"));
    EXPECT_FALSE(ImportPcg);
    EXPECT_EQ(PrgSlotUsed[1], 1);

    // Converted: Save goes through Save As, so the musician's own Old.prg and Old.pgg beside
    // the PCG file are neither written over nor deleted.
    EXPECT_EQ(DocByte(FrmPrgUNInst[1]->Tag, HdrPrgModified), 1);
    EXPECT_EQ(DocByte(FrmPrgUNInst[1]->Tag, HdrDocConverted), 3);
    EXPECT_FALSE(enabled("mnuSalva"));
    file("Old.prg", "my own programs");
    file("Old.pgg", "my own references");
    dialogs.queueCancel();
    main->mnuSalva_Click();
    EXPECT_EQ(dialogs.saveRequests().size(), 1u);
    EXPECT_EQ(folder.read("Old.prg"), "my own programs");
    EXPECT_EQ(folder.read("Old.pgg"), "my own references");
    // Closing asks; No leaves it out of the windows reopened at the next start.
    boxes.queueAnswers({AnswerNo});
    Close(FrmPrgUNInst[1]);
    ASSERT_FALSE(ChildOpen(FrmPrgUNInst[1]));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(PrgDocTab[1].State, 0);
    boxes.clear();

    // Without the template: "File not found" titled with its name, no window.
    QFile::remove(folder.path("d40Prg"));
    Import("mnuImportaPcgi5", stem("Old.pcg"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File not found");
    EXPECT_EQ(boxes.shown()[0].title, "Opening d40Prg");
    EXPECT_FALSE(ChildOpen(FrmPrgUNInst[2]));
    EXPECT_EQ(PrgSlotUsed[2], 0);
    EXPECT_FALSE(ImportPcg);
}
