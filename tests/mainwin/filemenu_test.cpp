/*
 * Drives the main window's File menu end to end. Each case opens the main window, writes fixture
 * files into a temporary folder, queues answers for the scripted file dialogs and triggers menu
 * items by name. It then checks the child windows, the bytes of their documents, the document
 * tables, the recent-file list and the files on disk. An answer must be queued before the command
 * that shows its dialog is triggered. Message boxes are checked through the recorded `boxes` list,
 * which is cleared between steps wherever a count of messages matters.
 */
#include "base/pathnames.h"
#include "files/docslots.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "platform/bytes.h"
#include "platform/filedialogs.h"
#include "support/scriptedfiledialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

using namespace v40;

namespace {

// Builds on the main-window test base, which supplies `folder`, `file()`, `stem()`, `item()`,
// `enabled()` and `boxes`. It adds one scripted dialog object shared by every open and save in a
// test.
class FileMenu : public test::MainWindowTest {
protected:
    // An arrangement image told apart by one byte of its first name.
    static QByteArray Arrangement(char mark)
    {
        QByteArray image = test::arrImage();
        // Offset 32 is the byte the tests later read back as DocBodyPos + 32, so a window's
        // document holds the file image from DocBodyPos on.
        image[32] = mark;
        return image;
    }
    // File > Open Arr choosing `path`.
    void OpenArr(const QString& path)
    {
        // The choice is queued first because triggering the menu item shows the open dialog at
        // once and takes the next queued answer.
        dialogs.queueChoice(path);
        item("mnuApriArr")->trigger();
    }
    void Close(ChildWindow* window)
    {
        // `close()` alone leaves the widget waiting for deferred deletion.
        window->close();
        // Delivering the pending DeferredDelete events here lets the window's teardown finish
        // before the next check. Tests rely on this when they expect the window's number, table
        // row or recent-file geometry to be updated right after the close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Table and recent-file paths are fixed-width fields padded at the end. `rtrim` drops the
    // padding so the field compares with a plain path.
    static QString PathOf(const QByteArray& field) { return QString::fromUtf8(bytes::rtrim(field)); }

    // One queue of dialog answers per test; each open or save command consumes answers in the
    // order they were queued.
    test::ScriptedFileDialogs dialogs;
};

} // namespace

TEST_F(FileMenu, EightArrangementWindowsDisableOpenArrUntilOneCloses)
{
    OpenMain();
    // Nine files for eight window numbers: the ninth can only open once a number is freed. Each
    // file's mark byte is '1' to '9', so every window's content can be matched to its file.
    for (int i = 1; i <= 9; ++i)
        file(QStringLiteral("Song%1.arr").arg(i), Arrangement(static_cast<char>('0' + i)));
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(enabled("mnuApriArr")) << i;
        // The window number equals the loop index because each open takes the lowest free number.
        OpenArr(stem(QStringLiteral("Song%1.arr").arg(i)));
        ASSERT_TRUE(ChildOpen(FrmArrUInst[i])) << i;
        EXPECT_EQ(FrmArrUInst[i]->windowTitle(), QStringLiteral("File Arr - Song%1.arr (%1)").arg(i));
        EXPECT_EQ(DocByte(FrmArrUInst[i]->Tag, DocBodyPos + 32), '0' + i);
    }
    // With all eight numbers taken, the Open Arr command is disabled rather than refusing at open
    // time.
    EXPECT_FALSE(enabled("mnuApriArr"));
    EXPECT_EQ(ArrWinCount, 8);

    // Closing window 3 frees number 3, which is lower than any other free number, so the next open
    // must land there.
    Close(FrmArrUInst[3]);
    EXPECT_TRUE(enabled("mnuApriArr"));
    OpenArr(stem("Song9.arr"));
    ASSERT_TRUE(ChildOpen(FrmArrUInst[3])) << "the freed number is taken again";
    EXPECT_EQ(PathOf(ArrDocTab[3].Path), stem("Song9"));
    EXPECT_FALSE(enabled("mnuApriArr"));
    EXPECT_TRUE(boxes.shown().empty());

    // The recent files: the ninth file first, then the first seven.
    EXPECT_EQ(PathOf(RecentFiles[1].Path), stem("Song9"));
    // Song1 to Song8 filled rows 1 to 8 in order. Song9 found the list full, so it went in at row
    // 1, the others moved down one row and Song8 dropped out of row 8. That leaves Song1 at 2 and
    // Song7 at 8.
    EXPECT_EQ(PathOf(RecentFiles[2].Path), stem("Song1"));
    EXPECT_EQ(PathOf(RecentFiles[8].Path), stem("Song7"));
}

TEST_F(FileMenu, AFileAlreadyOpenIsRefusedWithMessage16)
{
    OpenMain();
    const QString song = file("Song.arr", test::arrImage());
    OpenArr(song);
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    // Minimising does not release the window's row, so the second open below must still be
    // refused.
    FrmArrUInst[1]->showMinimized(); // a minimised window still holds the file
    OpenArr(song);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File already open");
    EXPECT_EQ(boxes.shown()[0].title, "Opening Song.arr");
    EXPECT_FALSE(ChildOpen(FrmArrUInst[2]));
    // Number 2 stays unmarked: the refusal happens before any window number is taken.
    EXPECT_EQ(ArrSlotUsed[2], 0);

    // A file gone since it was listed: "File not found", nothing opens.
    boxes.clear();
    // "Gone.sty" was never written with `file()`, so the chosen path names no file and the open
    // fails.
    dialogs.queueChoice(stem("Gone.sty"));
    item("mnuApriSty")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File not found");
    EXPECT_EQ(StySlotUsed[1], 0);
}

TEST_F(FileMenu, AnArrangementOpenedAndSavedUnchangedIsByteIdentical)
{
    OpenMain();
    QByteArray image = test::arrImage();
    // Starting at 32 keeps the first 32 bytes, the header the new-arrangement test takes from the
    // template. A stride of 97 with 0xFF - i % 256 spreads many different byte values through the
    // body.
    for (int i = 32; i < image.size(); i += 97)
        image[i] = static_cast<char>(0xFF - i % 256); // bytes of every value, header kept
    const QString song = file("Song.arr", image);
    const QByteArray block = test::styBlock({test::style("Rock", 100)});
    file("Song.sty", block);
    OpenArr(song);
    ChildWindow* window = FrmArrUInst[1];
    ASSERT_TRUE(ChildOpen(window));
    // HdrStyLinked 2 marks that the companion "Song.sty" beside the arrangement was read.
    EXPECT_EQ(DocByte(window->Tag, HdrStyLinked), 2);

    item("mnuSalva")->trigger();
    // Save without any edit must still write exactly the bytes that were read.
    EXPECT_EQ(folder.read("Song.arr"), image);
    // Only the leading block is compared, since the saved style file may be longer than the block
    // written.
    EXPECT_EQ(folder.read("Song.sty").left(block.size()), block);
    EXPECT_TRUE(boxes.shown().empty());
    // No save dialog is requested because the window already has a file name.
    EXPECT_EQ(dialogs.saveRequests().size(), 0u);
}

TEST_F(FileMenu, SaveWritesTheFileThatWasOpenedBesideOneDifferingOnlyInCase)
{
    OpenMain();
    file("Song.arr", Arrangement('a'));
    // `file()` returns the written path, so the dialog answers with "Song.ARR" exactly, beside a
    // "Song.arr" that holds a different mark.
    OpenArr(file("Song.ARR", Arrangement('B')));
    ChildWindow* arr = FrmArrUInst[1];
    ASSERT_TRUE(ChildOpen(arr));
    ASSERT_EQ(DocByte(arr->Tag, DocBodyPos + 32), 'B');
    DocSetByte(arr->Tag, DocBodyPos + 32, 'C');
    item("mnuSalva")->trigger();
    EXPECT_EQ(folder.read("Song.ARR"), Arrangement('C'));
    EXPECT_EQ(folder.read("Song.arr"), Arrangement('a')) << "the other file is not touched";

    QByteArray lower = test::prgImage(), upper = test::prgImage();
    // Offset 48 of a program image is a byte of the first program's name, used here to tell the
    // two files apart.
    lower[48] = 'l';
    upper[48] = 'U';
    file("Lead.prg", lower);
    dialogs.queueChoice(file("Lead.PRG", upper));
    item("mnuApriPrg")->trigger();
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    item("mnuSalva")->trigger();
    EXPECT_EQ(folder.read("Lead.PRG"), upper);
    EXPECT_EQ(folder.read("Lead.prg"), lower);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileMenu, ACompanionStyleFileThatCannotBeReadIsKeptByTheWindow)
{
    OpenMain();
    const QString song = file("Song.arr", test::arrImage());
    // Content that cannot be parsed as a style block makes the companion read fail while the
    // arrangement itself still opens.
    file("Song.sty", "KORG damaged");
    OpenArr(song);
    ChildWindow* window = FrmArrUInst[1];
    ASSERT_TRUE(ChildOpen(window));
    // HdrStyLinked 1 means the built-in template replaced the unreadable companion.
    EXPECT_EQ(DocByte(window->Tag, HdrStyLinked), 1) << "the template stands in";
    // The window keeps the companion's path in `styKept`, and the next checks show Save leaves
    // that file as it was.
    EXPECT_EQ(window->Files.styKept, folder.path("Song.sty"));
    item("mnuSalva")->trigger();
    EXPECT_EQ(folder.read("Song.sty"), "KORG damaged");
    EXPECT_EQ(folder.read("Song.arr"), test::arrImage());
}

TEST_F(FileMenu, EveryOpenCommandOpensItsFamilyAndListsTheFile)
{
    OpenMain();
    dialogs.queueChoice(file("Rock.sty", test::styBlock({test::style("Rock", 100)})));
    item("mnuApriSty")->trigger();
    EXPECT_TRUE(ChildOpen(FrmStyUNInst[1]));
    EXPECT_TRUE(enabled("mnuWindow"));

    dialogs.queueChoice(file("Lead.PGG", test::prgImage(true)));
    item("mnuApriPrg")->trigger();
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_EQ(PathOf(PrgDocTab[1].Path), stem("Lead"));

    // The third argument is the dialog answer that marks the file read-only. The window's
    // HdrReadOnly byte and the recent entry's ReadOnly flag both show it.
    dialogs.queueChoice(file("Setup.gbl", test::gblImage()), 0, true);
    item("mnuApriGbl")->trigger();
    ASSERT_TRUE(ChildOpen(FrmGblInst[1]));
    EXPECT_EQ(DocByte(FrmGblInst[1]->Tag, HdrReadOnly), 1);

    dialogs.queueChoice(file("Songs.bsq", test::bsqImage()));
    item("mnuApriBSQ")->trigger();
    ASSERT_TRUE(ChildOpen(FrmBsqInst[1]));

    // Rows 1 to 4 follow the order of opening. "Lead.PGG" is listed as FileKindPgg even though its
    // extension is upper case.
    const std::vector<std::pair<QString, int>> listed = {
        {stem("Rock"), FileKindSty}, {stem("Lead"), FileKindPgg}, {stem("Setup"), FileKindGbl}, {stem("Songs"), FileKindBsq}};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(PathOf(RecentFiles[n].Path), listed[n - 1].first);
        EXPECT_EQ(RecentFiles[n].Kind, listed[n - 1].second);
    }
    EXPECT_EQ(RecentFiles[3].ReadOnly, 1);
    // The menu caption is built by RecentItemText from the row number and the full name with its
    // lower-case extension.
    EXPECT_EQ(item("mnuRecentFile", 2)->text(), RecentItemText(2, stem("Lead") + ".pgg"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileMenu, NewDocumentsTakeTheirOwnNumbers)
{
    OpenMain();
    // The new-program command reads the "d40Prg" template from the folder; the next test shows it
    // fails without it.
    file("d40Prg", test::prgImage());
    for (int i = 1; i <= 8; ++i) {
        // Each pass opens one new window of each family, so eight passes use every new-window
        // number of all three families.
        item("mnuNuovoArr")->trigger();
        item("mnuNuovoSty")->trigger();
        item("mnuNuovoPrg")->trigger();
    }
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(ChildOpen(FrmArrNewInst[i]) && ChildOpen(FrmStyNewInst[i]) && ChildOpen(FrmPrgNewInst[i])) << i;
    EXPECT_FALSE(enabled("mnuNuovoArr") || enabled("mnuNuovoSty") || enabled("mnuNuovoPrg"));
    // New arrangement windows add to ArrWinCount just once each, so eight new windows give 8.
    EXPECT_EQ(ArrWinCount, 8) << "each new window counted once";

    // A new arrangement is d40ArrA's header with 64 empty arrangements.
    const QByteArray doc = FrmArrNewInst[1]->Tag;
    EXPECT_EQ(bytes::mid(doc, DocBodyPos, 32), test::arrImage().left(32));
    // 64 arrangements of 164 bytes each follow the 32-byte header, all zero in a new document.
    EXPECT_EQ(bytes::mid(doc, DocBodyPos + 32, 64 * 164), QByteArray(64 * 164, '\0'));
    // A new window's title says "Untitled.arr" and carries its own number, 2 here.
    EXPECT_EQ(FrmArrNewInst[2]->windowTitle(), "New File Arr - Untitled.arr (2)");
    // A new program window starts from the template without programs; the window blanks the
    // first ten characters of every name.
    EXPECT_EQ(bytes::mid(FrmPrgNewInst[1]->Tag, DocBodyPos + 48, 172), QByteArray(10, ' ') + QByteArray(162, '\0'));

    // Closing one new window frees its number, so the command becomes enabled again.
    Close(FrmArrNewInst[5]);
    EXPECT_TRUE(enabled("mnuNuovoArr"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileMenu, NewCommandsWithoutTheirTemplatesOpenNothing)
{
    OpenMain();
    // Without ArrAFile the new-arrangement command fails, and its message names the missing file
    // and uses the application title.
    QFile::remove(ArrAFile);
    item("mnuNuovoArr")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File " + ArrAFile + " not found");
    EXPECT_EQ(boxes.shown()[0].title, AppTitle);

    boxes.clear();
    // The program template is missing in a different way: its message is "File not found" with the
    // file named in the title.
    item("mnuNuovoPrg")->trigger(); // no d40Prg
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File not found");
    EXPECT_EQ(boxes.shown()[0].title, "Opening d40Prg");

    boxes.clear();
    // The style template is removed too. The final check shows none of the three commands left a
    // window open.
    QFile::remove(StyBuiltinFile);
    item("mnuNuovoSty")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File d40Sty not found");
    EXPECT_FALSE(ChildOpen(FrmArrNewInst[1]) || ChildOpen(FrmPrgNewInst[1]) || ChildOpen(FrmStyNewInst[1]));
}

TEST_F(FileMenu, SaveAsGivesTheWindowItsNewNameEverywhere)
{
    OpenMain();
    OpenArr(file("Song.arr", test::arrImage()));
    ChildWindow* window = FrmArrUInst[1];
    // The second argument is the filter the dialog answers with; these tests pass 1 for
    // arrangements, 2 for styles and 3 for programs.
    dialogs.queueChoice(folder.path("Copy.arr"), 1);
    item("mnuSalvaAs")->trigger();
    EXPECT_EQ(window->windowTitle(), "File Arr - Copy.arr (1)");
    EXPECT_EQ(DocPathOf(window->Tag), stem("Copy"));
    // The table row takes the new path, so the already-open check now matches "Copy" and no longer
    // matches "Song".
    EXPECT_EQ(PathOf(ArrDocTab[1].Path), stem("Copy")) << "the already-open check follows";
    EXPECT_EQ(ArrDocIsOpen(stem("Copy")), 1);
    EXPECT_EQ(ArrDocIsOpen(stem("Song")), 0);
    EXPECT_EQ(folder.read("Copy.arr"), test::arrImage());

    // Save on a new window asks for a name first, then saves under it.
    item("mnuNuovoArr")->trigger();
    ChildWindow* fresh = FrmArrNewInst[1];
    dialogs.queueChoice(folder.path("Fresh.arr"), 1);
    // Save on an untitled window asks for a name, and HdrDocUntitled drops to 0 once the window
    // has one.
    item("mnuSalva")->trigger();
    EXPECT_EQ(fresh->windowTitle(), "New File Arr - Fresh.arr (1)");
    EXPECT_EQ(DocByte(fresh->Tag, HdrDocUntitled), 0);
    QFile::remove(folder.path("Fresh.arr"));
    // After the file is deleted, a second Save writes it again without a dialog. The total of two
    // save requests covers Copy and Fresh.
    item("mnuSalva")->trigger();
    EXPECT_TRUE(folder.exists("Fresh.arr"));
    EXPECT_EQ(dialogs.saveRequests().size(), 2u);

    // An imported program file saved under its own name: an ordinary file in the recent
    // files.
    dialogs.queueChoice(file("Bass.prg", test::prgImage()));
    item("mnuApriPrg")->trigger();
    ChildWindow* prg = FrmPrgUNInst[1];
    // HdrDocConverted 3 marks the document as imported. The following Save As must clear it and
    // list the new name as an ordinary prg file.
    DocSetByte(prg->Tag, HdrDocConverted, 3);
    dialogs.queueChoice(folder.path("Bass2.prg"), 3);
    item("mnuSalvaAs")->trigger();
    EXPECT_EQ(DocByte(prg->Tag, HdrDocConverted), 0);
    EXPECT_EQ(PathOf(RecentFiles[3].Path), stem("Bass2"));
    EXPECT_EQ(RecentFiles[3].Kind, FileKindPrg);
    // Save is still enabled after Save As, so the window goes on saving under its new name.
    EXPECT_TRUE(enabled("mnuSalva"));
    EXPECT_EQ(PrgDocIsOpen(stem("Bass2")), 1);
    EXPECT_EQ(PrgDocIsOpen(stem("Bass")), 0);

    // A style file window: its row follows too.
    dialogs.queueChoice(file("Rock.sty", test::styBlock({test::style("Rock", 100)})));
    item("mnuApriSty")->trigger();
    ASSERT_TRUE(ChildOpen(FrmStyUNInst[1]));
    // A style window's Save As moves its table row to the new path, the same way the arrangement
    // and program windows did above.
    dialogs.queueChoice(folder.path("Rock2.sty"), 2);
    item("mnuSalvaAs")->trigger();
    EXPECT_TRUE(folder.exists("Rock2.sty"));
    EXPECT_EQ(StyDocIsOpen(stem("Rock2")), 1);
    EXPECT_EQ(StyDocIsOpen(stem("Rock")), 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileMenu, RecentFilesReopenInTheirFamily)
{
    OpenMain();
    file("Song.arr", Arrangement('S'));
    file("Rock.sty", test::styBlock({test::style("Rock", 100)}));
    file("Lead.pgg", test::prgImage(true));
    file("Setup.gbl", test::gblImage());
    file("Songs.bsq", test::bsqImage());
    // The second argument of RecentFileAdd is the entry's read-only choice, shown later in the
    // window's HdrReadOnly byte.
    RecentFileAdd(stem("Song") + ".arr", 1);
    RecentFileAdd(stem("Rock") + ".sty", 0);
    RecentFileAdd(stem("Lead") + ".pgg", 0);
    RecentFileAdd(stem("Setup") + ".gbl", 1);
    RecentFileAdd(stem("Songs") + ".bsq", 0);
    // Geometry is given to the first entry only. The program entry keeps none, to check the
    // natural size further on.
    RecentFiles[1].Top = 150;
    RecentFiles[1].Left = 300;
    RecentFiles[1].Height = 1500;
    RecentFiles[1].Width = 2250;
    // A copy of the whole list is taken so the check after reopening can show that reopening
    // leaves the list unchanged.
    const auto list = RecentFiles;

    // Items 1 to 5 reopen the five entries in the order they were added.
    for (int k = 1; k <= 5; ++k)
        item("mnuRecentFile", k)->trigger();
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(DocByte(FrmArrUInst[1]->Tag, DocBodyPos + 32), 'S');
    // The arrangement reopens read-only because its entry was added with 1.
    EXPECT_EQ(DocByte(FrmArrUInst[1]->Tag, HdrReadOnly), 1) << "the entry's read-only choice";
    EXPECT_EQ(FrmArrUInst[1]->TopTwips(), 150);
    EXPECT_EQ(FrmArrUInst[1]->WidthTwips(), 2250);
    EXPECT_TRUE(ChildOpen(FrmStyUNInst[1]));
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_EQ(DocByte(FrmPrgUNInst[1]->Tag, HdrPrgIsPgg), 1);
    ASSERT_TRUE(ChildOpen(FrmGblInst[1]));
    EXPECT_EQ(DocByte(FrmGblInst[1]->Tag, HdrReadOnly), 1);
    EXPECT_TRUE(ChildOpen(FrmBsqInst[1]));
    EXPECT_EQ(RecentFiles, list) << "reopening leaves the list as it is";
    // Reopening from the list moves LastDir to the folder of the files.
    EXPECT_EQ(LastDir, folder.folder());

    // An entry without geometry (the program's, never closed) opens at its natural size.
    EXPECT_GT(KindSizeTab[WinPrgFile].Width, 0);
    // An entry whose geometry was never set opens with the family's size from KindSizeTab.
    EXPECT_EQ(FrmPrgUNInst[1]->WidthTwips(), KindSizeTab[WinPrgFile].Width);
    EXPECT_EQ(FrmPrgUNInst[1]->HeightTwips(), KindSizeTab[WinPrgFile].Height);

    // Open already, and gone since: messages 16 and 27 titled with the entry's file.
    item("mnuRecentFile", 1)->trigger();
    // The style file is deleted and its window closed. The second entry then names a file that is
    // gone.
    QFile::remove(folder.path("Rock.sty"));
    Close(FrmStyUNInst[1]);
    item("mnuRecentFile", 2)->trigger();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "File already open");
    EXPECT_EQ(boxes.shown()[0].title, "Opening Song.arr");
    EXPECT_EQ(boxes.shown()[1].text, "File not found");
    EXPECT_EQ(boxes.shown()[1].title, "Opening Rock.sty");
    EXPECT_FALSE(ChildOpen(FrmArrUInst[2]));
}

TEST_F(FileMenu, AGlobalFileWithADotInItsNameIsOpenOnlyOnce)
{
    OpenMain();
    // "Gig.v01" has a dot, and ".v01" is itself three characters. The refusal below shows the
    // already-open check for this reopen keeps the whole name "Gig.v01" rather than cutting it to
    // "Gig".
    file("Gig.v01.gbl", test::gblImage());
    RecentFileAdd(stem("Gig.v01") + ".gbl", 0);
    item("mnuRecentFile", 1)->trigger();
    ASSERT_TRUE(ChildOpen(FrmGblInst[1]));
    item("mnuRecentFile", 1)->trigger();
    EXPECT_FALSE(ChildOpen(FrmGblInst[2]));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File already open");
    EXPECT_EQ(boxes.shown()[0].title, "Opening Gig.v01.gbl");
}

TEST_F(FileMenu, ClosingAWindowRecordsItsGeometryInItsRecentEntry)
{
    OpenMain();
    OpenArr(file("Song.arr", test::arrImage()));
    ChildWindow* window = FrmArrUInst[1];
    EXPECT_EQ(RecentFiles[1].Width, 0) << "a new entry has no geometry";
    // Arguments go top, left, height, width, matching the four fields checked after the close.
    window->SetGeometryTwips(600, 750, 2400, 3600);
    // The geometry reaches the recent entry only once the close has run through `Close()`'s
    // deferred deletion.
    Close(window);
    EXPECT_EQ(RecentFiles[1].Top, 600);
    EXPECT_EQ(RecentFiles[1].Left, 750);
    EXPECT_EQ(RecentFiles[1].Height, 2400);
    EXPECT_EQ(RecentFiles[1].Width, 3600);

    item("mnuRecentFile", 1)->trigger();
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(FrmArrUInst[1]->TopTwips(), 600);
    EXPECT_EQ(FrmArrUInst[1]->WidthTwips(), 3600);

    // A size that is no size (a damaged settings file) opens at the natural size.
    Close(FrmArrUInst[1]);
    // A negative height cannot be used, so the reopen below must fall back to top 0 and the
    // family's natural size.
    RecentFiles[1].Height = -2400;
    item("mnuRecentFile", 1)->trigger();
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(FrmArrUInst[1]->TopTwips(), 0);
    EXPECT_EQ(FrmArrUInst[1]->HeightTwips(), KindSizeTab[WinArrFile].Height);
    EXPECT_EQ(FrmArrUInst[1]->WidthTwips(), KindSizeTab[WinArrFile].Width);
}

TEST_F(FileMenu, NamesWithTrailingBlanksOrSeveralDotsAreSavedUnderTheirOwnName)
{
    OpenMain();
    const QByteArray userBlock = test::styBlock({test::style("Rock", 100)});
    const QByteArray otherBlock = test::styBlock({test::style("Other", 60)});
    // Each name beside a decoy that differs only in the blanks, the dots or the case.
    struct Case {
        const char* name;   // the file opened
        const char* decoy;  // its neighbour, never touched
        const char* sty;    // the companion style file of the name
        const char* decoySty;
    };
    // Each name has a neighbour that a wider trim, a shorter cut at a dot or a different case
    // would reach. The checks show that only the named file and its own companion are read and
    // written.
    const Case cases[] = {
        {"song .arr", "song.arr", "song .sty", "song.sty"},
        {"two  .arr", "two .arr", "two  .sty", "two .sty"},
        {"a.b.c.arr", "a.b.arr", "a.b.c.sty", "a.b.sty"},
        {"Mix .ARR", "Mix .arr", "Mix .Sty", "Mix.sty"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        file(c.decoy, Arrangement('d'));
        file(c.decoySty, otherBlock);
        file(c.sty, userBlock);
        OpenArr(file(c.name, Arrangement('o')));
        ChildWindow* window = FrmArrUInst[n];
        ASSERT_TRUE(ChildOpen(window));
        // HdrStyLinked 2 shows the companion with the same blanks, dots and case was read, not
        // `decoySty`.
        EXPECT_EQ(DocByte(window->Tag, HdrStyLinked), 2) << "its own companion is read";
        EXPECT_EQ(DocByte(window->Tag, DocBodyPos + 32), 'o');
        DocSetByte(window->Tag, DocBodyPos + 32, 'N');
        DocSetByte(window->Tag, HdrStyModified, 1);
        item("mnuSalva")->trigger();
        EXPECT_EQ(folder.read(c.name), Arrangement('N'));
        EXPECT_EQ(folder.read(c.sty).left(userBlock.size()), userBlock);
        EXPECT_EQ(folder.read(c.decoy), Arrangement('d'));
        EXPECT_EQ(folder.read(c.decoySty), otherBlock);
        EXPECT_EQ(window->Files.file, folder.path(c.name));
        const QString name = QString::fromLatin1(c.name);
        // The recent entry holds the name without its last four characters, ".arr" or ".ARR", so
        // "two  .arr" keeps both trailing blanks.
        EXPECT_EQ(DocRowPathText(RecentFiles[n].Path), stem(name.left(name.size() - 4)));
    }
    EXPECT_TRUE(boxes.shown().empty());
    // The count taken here lets the Save As checks show exactly two new files, with no trimmed
    // variant added.
    const int files = static_cast<int>(QDir(folder.folder()).entryList(QDir::Files).size());

    // Save As "x .arr", then Save: the same file both times, no "x.arr" beside it.
    ChildWindow* window = FrmArrUInst[n];
    dialogs.queueChoice(folder.path("x .arr"), 1);
    item("mnuSalvaAs")->trigger();
    // The window's path keeps the blank, so the next Save writes "x .arr" and not "x.arr".
    EXPECT_EQ(DocPathOf(window->Tag), stem("x "));
    EXPECT_EQ(ArrDocIsOpen(stem("x ")), 1);
    DocSetByte(window->Tag, DocBodyPos + 32, 'X');
    item("mnuSalva")->trigger();
    EXPECT_EQ(folder.read("x .arr"), Arrangement('X'));
    EXPECT_FALSE(folder.exists("x.arr"));
    EXPECT_FALSE(folder.exists("x.sty"));
    EXPECT_EQ(static_cast<int>(QDir(folder.folder()).entryList(QDir::Files).size()), files + 2) << "x .arr, x .sty";

    // The recent entry and the row keep the blank through the settings file: the file is
    // found again at the next start, and reopening from the list opens it, not "song.arr".
    Close(FrmArrUInst[2]);
    // The settings are encoded, reset to defaults and decoded again, standing for a restart. The
    // search below shows the blanks of "two  " survived that round trip.
    const QByteArray image = SettingsEncode({});
    SettingsSetDefaults();
    ASSERT_TRUE(SettingsDecode(image));
    int entry = 0;
    for (int k = 1; k <= RecentFileCount; ++k)
        if (DocRowPathText(RecentFiles[k].Path) == stem("two  "))
            entry = k;
    ASSERT_NE(entry, 0);
    item("mnuRecentFile", entry)->trigger();
    ASSERT_TRUE(ChildOpen(FrmArrUInst[2]));
    EXPECT_EQ(DocByte(FrmArrUInst[2]->Tag, DocBodyPos + 32), 'N');
    EXPECT_EQ(DocPathOf(FrmArrUInst[2]->Tag), stem("two  "));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileMenu, AFolderAndFilesWhoseNamesAreNotUtf8KeepTheirBytes)
{
    // The working folder "caf\xe9" (Latin-1, as older systems and USB sticks write names).
    const QByteArray work = PathToNative(folder.folder()) + "/caf\xe9";
    // The folder is created by its raw bytes because its name is not valid UTF-8.
    ASSERT_EQ(::mkdir(work.constData(), 0755), 0);
    for (const char* name : {"d40ArrA", "d40ArrB"})
        test::WriteNative(work + '/' + name, test::arrImage());
    test::WriteNative(work + "/d40Sty", test::templateImage());
    // Program paths are rebuilt from that folder, so the templates and the settings file are
    // looked up there.
    BuildProgPaths(PathFromNative(work));
    OpenMain();
    EXPECT_EQ(StyFileRead(StyBuiltinFile), StyBsqReadOk) << "d40Sty is found in the folder";

    const QByteArray song = work + "/b\xe9" "b\xe9";
    const QByteArray block = test::styBlock({test::style("Rock", 100)});
    test::WriteNative(song + ".arr", Arrangement('o'));
    test::WriteNative(song + ".sty", block);
    // Qt's dialog shows the Latin-1 bytes as U+FFFD; its answer is mapped back to the file.
    const QString shown = QFile::decodeName(song + ".arr");
    ASSERT_EQ(PathFromDialog(shown), PathFromNative(song + ".arr"));
    OpenArr(PathFromDialog(shown));
    ChildWindow* window = FrmArrUInst[1];
    ASSERT_TRUE(ChildOpen(window));
    EXPECT_EQ(DocByte(window->Tag, HdrStyLinked), 2);
    // The recent entry stores the name's original bytes, not a re-encoded form.
    EXPECT_EQ(DocRowPathBytes(RecentFiles[1].Path), song);

    // Save, and Save As over the same name: the file itself, never a second one.
    DocSetByte(window->Tag, DocBodyPos + 32, 'S');
    item("mnuSalva")->trigger();
    EXPECT_EQ(test::ReadNative(song + ".arr"), Arrangement('S'));
    DocSetByte(window->Tag, DocBodyPos + 32, 'A');
    // Save As chooses the same name, so the file is overwritten in place and no second file
    // appears.
    dialogs.queueChoice(PathFromDialog(shown), 1);
    item("mnuSalvaAs")->trigger();
    EXPECT_EQ(test::ReadNative(song + ".arr"), Arrangement('A'));
    EXPECT_EQ(test::ReadNative(song + ".sty").left(block.size()), block);
    // The folder must hold only these names, byte for byte, with no UTF-8 copy of the song's
    // files.
    const std::vector<QByteArray> names{"b\xe9" "b\xe9.arr", "b\xe9" "b\xe9.sty", "d40ArrA", "d40ArrB", "d40Sty"};
    EXPECT_EQ(test::NativeNames(work), names);
    EXPECT_TRUE(boxes.shown().empty());

    // The settings file is written at exit, where it is read at the next start.
    ASSERT_TRUE(CloseMain());
    EXPECT_TRUE(boxes.shown().empty()) << "no \"Disk reading error\"";
    QByteArray image;
    // Reading the settings back from that folder, then decoding after a reset, checks that the
    // entry's bytes and LastDir survive a restart.
    ASSERT_EQ(SettingsFileRead(PathFromNative(work + "/Varudor40.ini"), image), SettingsIo::Ok);
    SettingsSetDefaults();
    ASSERT_TRUE(SettingsDecode(image));
    EXPECT_EQ(DocRowPathBytes(RecentFiles[1].Path), song);
    EXPECT_EQ(PathToNative(LastDir), work);
}
