/*
 * Exercises FileOpenDlg, the open command that runs a file dialog, checks the chosen filter and
 * extension against the command, and reads the file into the buffer for its kind.
 * ScriptedFileDialogs supplies the user's choice or cancel and records each request,
 * RecordingMessageBoxes records the boxes, and the fixture resets the shared window state around
 * each test. Results are read back from globals: the buffers, the folder and name of each kind,
 * the last folders used, MsgTitle and OpenReadOnly. The import flags ImportOldArr and ImportPcg
 * and the i30 commands switch which reader handles the file.
 */
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/imports.h"
#include "files/prgrecord.h"
#include "fixtures.h"
#include "importimages.h"
#include "mainwin/mainfixture.h"
#include "platform/bytes.h"
#include "support/recordingmessageboxes.h"
#include "support/scriptedfiledialogs.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

class FileOpen : public ::testing::Test {
protected:
    // Every buffer and the arrangement and program folder and name are set to "before" so a test
    // can prove that a refused open left them untouched. The program paths are built on the
    // temporary folder, which is where the new-program template is looked up.
    void SetUp() override
    {
        test::ResetWindowState();
        // The expected dialog titles and message texts in these tests are those of language 2;
        // TearDown puts language 1 back.
        SetLanguage(2);
        BuildProgPaths(dir.folder());
        ImportOldArr = ImportPcg = false;
        ArrFileBuf = PrgFileData = StyData = GblFileBuf = BsqData = "before";
        ArrFileDir = ArrFileName = PrgFileDir = PrgFileName = QStringLiteral("before");
    }
    void TearDown() override
    {
        test::ResetWindowState();
        ImportOldArr = ImportPcg = false;
        SetLanguage(1);
    }

    // The texts of the boxes shown, each "code text".
    std::vector<QString> texts() const
    {
        std::vector<QString> t;
        for (const auto& b : boxes.shown())
            t.push_back(b.text);
        return t;
    }
    // Marks a document table row as open: the path is stored padded to the fixed width DocPathLen,
    // and any non-zero state counts as open.
    static void Open(ArrDocRec& row, const QString& stem, int state = 1)
    {
        row.Path = bytes::padRight(stem.toUtf8(), DocPathLen);
        row.State = static_cast<uint8_t>(state);
    }

    test::TempFolder dir;
    test::ScriptedFileDialogs dialogs;
    test::RecordingMessageBoxes boxes;
};

} // namespace

TEST_F(FileOpen, TheDialogStartsOnTheFilterOfTheCommand)
{
    // Pairs of command and the one-based filter index the dialog must start on; an unknown command
    // such as 99 falls to index 7, the last filter, which is All files.
    const std::vector<std::pair<int, int>> codes = {
        {OpenArr, 1}, {OpenPrg, 3}, {OpenSty, 2}, {OpenGbl, 4}, {OpenBsq, 5}, {99, 7}};
    for (const auto& [code, filter] : codes) {
        dialogs.queueCancel();
        EXPECT_EQ(FileOpenDlg(code), OpenNothing) << code;
        // Cancel is queued so that only the request is checked and nothing is read.
        EXPECT_EQ(dialogs.openRequests().back().filterIndex, filter) << code;
    }
    const OpenRequest& r = dialogs.openRequests().back();
    EXPECT_EQ(r.title, "Varudor40 - Morvek v 4.0 - Open File");
    EXPECT_EQ(r.filters, OpenFilterList);
    const std::vector<FileFilter> filters = ParseFileFilters(r.filters);
    ASSERT_EQ(filters.size(), 7u);
    // Index 3 from the table above is filters[2], since the parsed list is zero-based.
    EXPECT_EQ(filters[2].patterns, QStringList({"*.prg", "*.pgg"}));
    EXPECT_TRUE(IsAllFilesFilter(filters[6]));
    // The i30 import commands start on the same filter as their base kind.
    EXPECT_EQ(OpenFilterIndexOf(OpenArrI30), 1);
    EXPECT_EQ(OpenFilterIndexOf(OpenPrgI30), 3);
    EXPECT_EQ(OpenFilterIndexOf(OpenStyI30), 2);

    // The read-only box starts as the Read only option stands.
    EXPECT_FALSE(r.readOnly);
    // The dialog's read-only box takes its initial value from ReadOnlyOpt.
    ReadOnlyOpt = true;
    dialogs.queueCancel();
    FileOpenDlg(OpenArr);
    EXPECT_TRUE(dialogs.openRequests().back().readOnly);
    EXPECT_TRUE(boxes.shown().empty()) << "Cancel shows nothing";
}

TEST_F(FileOpen, TheInitialFolderFollowsTheLastFolders)
{
    struct Case {
        const char* lastDir;
        const char* lastPrgDir;
        const char* lastGblDir;
        int filter;
        const char* expected;
    };
    // Arrangements use LastDir; styles fall back to LastPrgDir when LastDir is empty; global files
    // prefer LastGblDir, then LastDir; programs and PCG files prefer LastPrgDir, else the parent
    // of LastDir ("/a/arr" gives "/a"); All files and empty folders give an empty start.
    const Case cases[] = {
        {"/a/arr", "/a/prg", "/a/gbl", FilterArr, "/a/arr"},
        {"", "/a/prg", "", FilterSty, "/a/prg"},
        {"", "", "", FilterBsq, ""},
        {"/a/arr", "", "/a/gbl", FilterGbl, "/a/gbl"},
        {"/a/arr", "", "", FilterGbl, "/a/arr"},
        {"/a/arr", "/a/prg", "", FilterPrg, "/a/prg"},
        {"/a/arr", "", "", FilterPrg, "/a"}, // the folder that holds LastDir
        {"/a/arr", "", "", FilterPcg, "/a"},
        {"", "", "", FilterPrg, ""},
        {"/a/arr", "/a/prg", "/a/gbl", FilterAll, ""},
    };
    for (const Case& c : cases) {
        LastDir = QString::fromLatin1(c.lastDir);
        LastPrgDir = QString::fromLatin1(c.lastPrgDir);
        LastGblDir = QString::fromLatin1(c.lastGblDir);
        EXPECT_EQ(OpenInitialFolder(c.filter), QString::fromLatin1(c.expected)) << c.filter << " " << c.lastDir;
    }
    LastDir = QStringLiteral("/a/arr");
    LastPrgDir.clear();
    dialogs.queueCancel();
    // The same rule is applied to the dialog's request: with LastPrgDir empty, the program dialog
    // opens in "/a".
    FileOpenDlg(OpenPrg);
    EXPECT_EQ(dialogs.openRequests().back().initialFolder, "/a");
}

TEST_F(FileOpen, EachCommandReadsItsKindAndLeavesFolderAndName)
{
    const QString arr = dir.write("Song.arr", test::arrImage());
    // The third argument ticks the read-only box, which FileOpenDlg passes on as OpenReadOnly 1.
    dialogs.queueChoice(arr, 0, true);
    ASSERT_EQ(FileOpenDlg(OpenArr), OpenDone);
    EXPECT_EQ(ArrFileBuf, test::arrImage());
    EXPECT_EQ(ArrFileDir, dir.folder());
    EXPECT_EQ(ArrFileName, "Song");
    EXPECT_EQ(LastDir, dir.folder());
    EXPECT_EQ(OpenReadOnly, 1);

    // Any case of the program extensions.
    const QString pgg = dir.write("Piano.PgG", test::prgImage(true));
    dialogs.queueChoice(pgg, 0, false);
    ASSERT_EQ(FileOpenDlg(OpenPrg), OpenDone);
    EXPECT_EQ(PrgFileData, test::prgImage(true));
    EXPECT_EQ(PrgFileDir, dir.folder());
    EXPECT_EQ(PrgFileName, "Piano");
    EXPECT_EQ(FileExt, "PGG");
    EXPECT_EQ(LastPrgDir, dir.folder());
    EXPECT_EQ(OpenReadOnly, 0);

    const QByteArray block = test::styBlock({test::style("Rock", 100)});
    dialogs.queueChoice(dir.write("Rock.sty", block));
    ASSERT_EQ(FileOpenDlg(OpenSty), OpenDone);
    EXPECT_EQ(StyData, block);
    EXPECT_EQ(StyFileName, "Rock");
    EXPECT_EQ(StyFileDir, dir.folder());

    // Cleared first so the check below proves that the global file changes LastGblDir only.
    LastDir.clear();
    dialogs.queueChoice(dir.write("Setup.gbl", test::gblImage()));
    ASSERT_EQ(FileOpenDlg(OpenGbl), OpenDone);
    EXPECT_EQ(GblFileBuf, test::gblImage());
    EXPECT_EQ(GblFileName, "Setup");
    EXPECT_EQ(LastGblDir, dir.folder());
    EXPECT_EQ(LastDir, "") << "a global file leaves LastDir";

    dialogs.queueChoice(dir.write("Songs.bsq", test::bsqImage()));
    ASSERT_EQ(FileOpenDlg(OpenBsq), OpenDone);
    EXPECT_EQ(BsqFileName, "Songs");
    EXPECT_EQ(BsqFileDir, dir.folder());
    EXPECT_EQ(LastDir, dir.folder());
    // The bsq open leaves MsgTitle as "Opening" plus the chosen file name.
    EXPECT_EQ(MsgTitle, "Opening Songs.bsq");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileOpen, AllFilesGoesByTheExtension)
{
    // Under All files the extension, in any case, picks the reader, whatever the command.
    dialogs.queueChoice(dir.write("Big.ARR", test::arrImage()), FilterAll);
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenDone);
    EXPECT_EQ(ArrFileName, "Big");
    dialogs.queueChoice(dir.write("Lead.pgg", test::prgImage(true)), FilterAll);
    EXPECT_EQ(FileOpenDlg(OpenPrg), OpenDone);
    EXPECT_EQ(PrgFileName, "Lead");
    EXPECT_TRUE(boxes.shown().empty());

    // An extension of another kind, one of no kind, the PCG file outside its import, and a
    // name without an extension: "Error reading" with the name; nothing is read.
    ArrFileBuf = "before";
    const QString txt = dir.write("notes.txt", test::arrImage());
    const QString pcg = dir.write("old.pcg", test::arrImage());
    const QString sty = dir.write("Style.sty", test::styBlock({test::style("A", 20)}));
    const QString bare = dir.write("Noext", test::arrImage());
    for (const QString& path : {txt, pcg, sty, bare}) {
        boxes.clear();
        dialogs.queueChoice(path, FilterAll);
        EXPECT_EQ(FileOpenDlg(OpenArr), OpenNothing) << path.toStdString();
        ASSERT_EQ(boxes.shown().size(), 1u) << path.toStdString();
        // Message 4 names the file; the box title uses the same file name.
        EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(4, FileNameOnly(path)));
        EXPECT_EQ(boxes.shown()[0].title, "Opening " + FileNameOnly(path));
    }
    EXPECT_EQ(ArrFileBuf, "before");
}

TEST_F(FileOpen, AFilterOfAnotherKindIsRefusedBeforeAnythingChanges)
{
    LastDir = QStringLiteral("/before");
    const QString sty = dir.write("Style.sty", test::styBlock({test::style("A", 20)}));
    // Refusal happens before anything is stored: LastDir and every buffer keep their old values.
    dialogs.queueChoice(sty, FilterSty); // the Style filter chosen during File > Open Arr
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenNothing);
    EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, "Style.sty")});
    EXPECT_EQ(LastDir, "/before");
    EXPECT_EQ(ArrFileBuf, "before");
    EXPECT_EQ(StyData, "before");

    boxes.clear();
    dialogs.queueChoice(dir.write("Song.arr", test::arrImage()), FilterArr);
    EXPECT_EQ(FileOpenDlg(OpenSty), OpenNothing);
    EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, "Song.arr")});

    // Under the arrangement filter any extension goes to the arrangement reader.
    boxes.clear();
    // The arrangement filter does not check the extension, so "Song.bak" is read as an arrangement
    // and named by its stem.
    dialogs.queueChoice(dir.write("Song.bak", test::arrImage()), FilterArr);
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenDone);
    EXPECT_EQ(ArrFileName, "Song");
    // A file cut to 100 bytes fails inside the arrangement reader, whose message 4 carries no file
    // name, unlike the refusals above.
    dialogs.queueChoice(dir.write("Short.bak", test::arrImage().left(100)), FilterArr);
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenNothing);
    EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, "")}) << "the reader's own message";

    // Every command refuses the filter of every other kind, whatever the file holds.
    const std::vector<std::pair<int, int>> commands = {
        {OpenArr, FilterArr}, {OpenSty, FilterSty}, {OpenPrg, FilterPrg}, {OpenGbl, FilterGbl}, {OpenBsq, FilterBsq}};
    const QString any = dir.write("Any.arr", test::arrImage());
    ArrFileBuf = PrgFileData = StyData = GblFileBuf = BsqData = "before";
    for (const auto& [code, own] : commands) {
        for (int filter : {int(FilterArr), int(FilterSty), int(FilterPrg), int(FilterGbl), int(FilterBsq), int(FilterPcg)}) {
            if (filter == own)
                continue;
            boxes.clear();
            dialogs.queueChoice(any, filter);
            EXPECT_EQ(FileOpenDlg(code), OpenNothing) << code << " " << filter;
            EXPECT_EQ(boxes.shown().size(), 1u) << code << " " << filter;
        }
    }
    // No refusal in the loop reached any reader, so every buffer still holds "before".
    for (const QByteArray* buffer : {&ArrFileBuf, &PrgFileData, &StyData, &GblFileBuf, &BsqData})
        EXPECT_EQ(*buffer, "before");

    // The program filter with another extension: refused after LastPrgDir changed.
    boxes.clear();
    // The program filter is checked later than the others: LastPrgDir is already set to the chosen
    // folder when the extension is refused.
    LastPrgDir = QStringLiteral("/before");
    dialogs.queueChoice(dir.write("list.txt", test::prgImage()), FilterPrg);
    EXPECT_EQ(FileOpenDlg(OpenPrg), OpenNothing);
    EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, "list.txt")});
    EXPECT_EQ(LastPrgDir, dir.folder());
}

TEST_F(FileOpen, AnOpenDocumentIsRefusedBeforeAnyFolderOrBufferChanges)
{
    LastDir = LastPrgDir = LastGblDir = QStringLiteral("/before");
    const QString arr = dir.write("Song.arr", test::arrImage());
    // A row with state 2 still blocks opening the same path, and this is found before any folder
    // or buffer changes.
    Open(ArrDocTab[3], dir.path("Song"), 2); // minimised still counts
    dialogs.queueChoice(arr);
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenAlready);
    EXPECT_EQ(MsgTitle, "Opening Song.arr");
    EXPECT_EQ(LastDir, "/before");
    EXPECT_EQ(ArrFileBuf, "before");
    // OpenAlready returns without a box; MsgTitle is set for the caller's message.
    EXPECT_TRUE(boxes.shown().empty()) << "the caller shows message 16";

    // The Arrangement User window (row 9) does not count; letter case does.
    ArrDocTab[3].State = 0;
    Open(ArrDocTab[DocUserSlot], dir.path("Song"));
    Open(ArrDocTab[1], dir.path("song"));
    dialogs.queueChoice(arr);
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenDone);

    PrgDocTab[1].Path = bytes::padRight(dir.path("Piano").toUtf8(), DocPathLen);
    PrgDocTab[1].State = 1;
    dialogs.queueChoice(dir.write("Piano.prg", test::prgImage()));
    EXPECT_EQ(FileOpenDlg(OpenPrg), OpenAlready);
    EXPECT_EQ(LastPrgDir, "/before");

    GblDocTab[2].Path = bytes::padRight(dir.path("Setup").toUtf8(), DocPathLen);
    GblDocTab[2].State = 1;
    dialogs.queueChoice(dir.write("Setup.gbl", test::gblImage()));
    EXPECT_EQ(FileOpenDlg(OpenGbl), OpenAlready);
    EXPECT_EQ(LastGblDir, "/before");

    LastDir = QStringLiteral("/before");
    StyData = BsqData = "before";
    StyDocTab[4].Path = bytes::padRight(dir.path("Rock").toUtf8(), DocPathLen);
    StyDocTab[4].State = 1;
    dialogs.queueChoice(dir.write("Rock.sty", test::styBlock({test::style("Rock", 100)})));
    EXPECT_EQ(FileOpenDlg(OpenSty), OpenAlready);
    BsqDocTab[8].Path = bytes::padRight(dir.path("Songs").toUtf8(), DocPathLen);
    BsqDocTab[8].State = 1;
    dialogs.queueChoice(dir.write("Songs.bsq", test::bsqImage()));
    EXPECT_EQ(FileOpenDlg(OpenBsq), OpenAlready);
    EXPECT_EQ(LastDir, "/before");
    EXPECT_EQ(StyData, "before");
    EXPECT_EQ(BsqData, "before");
}

TEST_F(FileOpen, CancelAndMissingFiles)
{
    // Cancel during File > Open Prg empties the program name, unless the dialog was left on
    // the arrangement filter.
    PrgFileName = PrgFileDir = QStringLiteral("kept");
    // A cancel with the dialog left on the arrangement filter keeps the program name and folder; a
    // cancel on any other filter empties both.
    dialogs.queueCancel(FilterArr);
    EXPECT_EQ(FileOpenDlg(OpenPrg), OpenNothing);
    EXPECT_EQ(PrgFileName, "kept");
    dialogs.queueCancel();
    EXPECT_EQ(FileOpenDlg(OpenPrg), OpenNothing);
    EXPECT_EQ(PrgFileName, "");
    EXPECT_EQ(PrgFileDir, "");
    dialogs.queueCancel();
    // Set beforehand to show that a cancel does not overwrite the read-only choice.
    OpenReadOnly = 1;
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenNothing);
    EXPECT_EQ(OpenReadOnly, 1) << "a cancel changes no choice";

    // A file gone (or emptied) since it was chosen: result 3, no message, no file made.
    for (int code : {int(OpenArr), int(OpenSty), int(OpenPrg), int(OpenGbl), int(OpenBsq)}) {
        // Builds an extension that matches each command, so the file passes the kind checks and
        // only its absence is tested.
        const QString ext = code == OpenArr ? "arr" : code == OpenSty ? "sty" : code == OpenPrg ? "prg"
                                                                      : code == OpenGbl ? "gbl" : "bsq";
        dialogs.queueChoice(dir.path("Gone." + ext));
        EXPECT_EQ(FileOpenDlg(code), OpenMissing) << code;
        // OpenMissing comes with no box, and the path is still absent afterwards.
        EXPECT_FALSE(dir.exists("Gone." + ext));
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileOpen, APathTooLongToKeepIsRefused)
{
    // The stem is the folder, one slash and enough x characters to total 239 UTF-8 bytes: with a
    // 20-byte folder that is 20 + 1 + 218.
    const QString longStem = dir.folder() + "/" + QString(239 - dir.folder().toUtf8().size() - 1, 'x');
    ASSERT_EQ(longStem.toUtf8().size(), 239);
    dialogs.queueChoice(longStem + ".arr");
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenNothing);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The refusal uses the plain text "Path not found", with no code prefix, and nothing is read
    // or stored.
    EXPECT_EQ(boxes.shown()[0].text, "Path not found");
    EXPECT_EQ(ArrFileBuf, "before");
    EXPECT_EQ(LastDir, "");
}

TEST_F(FileOpen, NewProgramIsTheTemplateWithEmptyRecords)
{
    QByteArray templ = test::prgImage();
    // The template named d40Prg sits in the program folder set up by BuildProgPaths, so the
    // new-program command reads it without a dialog.
    dir.write("d40Prg", templ);
    ASSERT_EQ(FileOpenDlg(OpenPrgNew), OpenDone);
    EXPECT_EQ(dialogs.shown(), 0);
    ASSERT_EQ(PrgFileData.size(), PrgFileSize);
    EXPECT_EQ(PrgFileData.left(PrgHeaderSize), templ.left(PrgHeaderSize));
    // The 64 records of 172 bytes each (11008 bytes) after the header are zeroed, while the header
    // and the bytes from offset 11056 on keep the template's content.
    EXPECT_EQ(PrgFileData.mid(PrgHeaderSize, 64 * 172), QByteArray(64 * 172, '\0'));
    EXPECT_EQ(PrgFileData.mid(11056), templ.mid(11056));

    // Without the template the command reports OpenMissing.
    QFile::remove(dir.path("d40Prg"));
    EXPECT_EQ(FileOpenDlg(OpenPrgNew), OpenMissing);
}

TEST_F(FileOpen, TheI30ImportsReadWithTheirOwnReaders)
{
    // Arrangement: the i30 reader, folder and name set; this instrument's file refused.
    const QByteArray arr = test::arrI30Image();
    // The i30 arrangement import reads into ArrI30Buf, leaves ArrFileBuf alone and still sets the
    // arrangement folder and name.
    dialogs.queueChoice(dir.write("Bank.arr", arr));
    ASSERT_EQ(FileOpenDlg(OpenArrI30), OpenDone);
    EXPECT_EQ(dialogs.openRequests().back().filterIndex, FilterArr);
    EXPECT_EQ(ArrI30Buf, arr);
    EXPECT_EQ(ArrFileBuf, "before");
    EXPECT_EQ(ArrFileDir, dir.folder());
    EXPECT_EQ(ArrFileName, "Bank");
    dialogs.queueChoice(dir.write("Song.arr", test::arrImage()));
    // An arrangement of this instrument is refused by the i30 reader, whose message 4 carries no
    // file name.
    EXPECT_EQ(FileOpenDlg(OpenArrI30), OpenNothing);
    EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, {})});

    // Program: .prg or .pgg in any case, with the i30 reader; another extension refused.
    boxes.clear();
    const QByteArray prg = test::prgI30Image();
    dialogs.queueChoice(dir.write("Bank.PGG", prg));
    ASSERT_EQ(FileOpenDlg(OpenPrgI30), OpenDone);
    EXPECT_EQ(dialogs.openRequests().back().filterIndex, FilterPrg);
    EXPECT_EQ(PrgI30Buf, prg);
    EXPECT_EQ(PrgFileData, "before");
    EXPECT_EQ(PrgFileName, "Bank");
    // Under the program filter, an extension other than prg or pgg is refused with the file's
    // name.
    dialogs.queueChoice(dir.write("Bank.txt", prg), FilterPrg);
    EXPECT_EQ(FileOpenDlg(OpenPrgI30), OpenNothing);
    EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, "Bank.txt")});

    // Style: nothing is read, only the folder and name are set.
    boxes.clear();
    LastDir.clear();
    // The file is never written: the style import only records the folder, name and OpenedFile, so
    // it need not exist.
    const QString sty = dir.path("Styles.sty");
    dialogs.queueChoice(sty);
    ASSERT_EQ(FileOpenDlg(OpenStyI30), OpenDone);
    EXPECT_EQ(dialogs.openRequests().back().filterIndex, FilterSty);
    EXPECT_EQ(LastDir, dir.folder());
    EXPECT_EQ(StyFileDir, dir.folder());
    EXPECT_EQ(StyFileName, "Styles");
    EXPECT_EQ(OpenedFile, sty);
    EXPECT_EQ(StyData, "before");
    EXPECT_TRUE(boxes.shown().empty());

    // The arrangement filter chosen during an i30 program import is refused.
    dialogs.queueChoice(dir.path("Bank.arr"), FilterArr);
    EXPECT_EQ(FileOpenDlg(OpenPrgI30), OpenNothing);
    EXPECT_EQ(ArrI30Buf, arr);
}

TEST_F(FileOpen, TheOldSeriesImportsReadWithTheirOwnReaders)
{
    // ImportOldArr: the arrangement branch reads an old arrangement file.
    ImportOldArr = true;
    const QByteArray old = test::arrOldImage();
    dialogs.queueChoice(dir.write("Old.arr", old));
    ASSERT_EQ(FileOpenDlg(OpenArr), OpenDone);
    EXPECT_EQ(ArrOldFileData, old);
    EXPECT_EQ(ArrFileBuf, "before");
    EXPECT_EQ(ArrFileName, "Old");
    // With ImportOldArr set, an arrangement in this instrument's own format is refused by the
    // old-format reader.
    dialogs.queueChoice(dir.write("New.arr", test::arrImage()));
    EXPECT_EQ(FileOpenDlg(OpenArr), OpenNothing) << "this instrument's file is no old one";
    ImportOldArr = false;

    // ImportPcg: the PCG filter first; a PCG file under it or under All files, nothing else.
    boxes.clear();
    ImportPcg = true;
    LastPrgDir.clear();
    const QByteArray pcg = test::pcgImage();
    dialogs.queueChoice(dir.write("Old.pcg", pcg));
    ASSERT_EQ(FileOpenDlg(OpenPrg), OpenDone);
    // With ImportPcg set, the program command starts on the PCG filter and reads into PcgBuf, not
    // PrgFileData.
    EXPECT_EQ(dialogs.openRequests().back().filterIndex, FilterPcg);
    EXPECT_EQ(PcgBuf, pcg);
    EXPECT_EQ(PrgFileData, "before");
    EXPECT_EQ(PrgFileDir, dir.folder());
    EXPECT_EQ(PrgFileName, "Old");
    EXPECT_EQ(LastPrgDir, dir.folder());
    // Cleared so that the All files open below must read the PCG file again.
    PcgBuf.clear();
    dialogs.queueChoice(dir.path("Old.pcg"), FilterAll);
    EXPECT_EQ(FileOpenDlg(OpenPrg), OpenDone);
    EXPECT_EQ(PcgBuf, pcg);
    EXPECT_TRUE(boxes.shown().empty());

    PrgFileData = "before";
    // During a PCG import a .prg file is refused under both the program and the PCG filter, and
    // PrgFileData stays untouched.
    for (const auto& [name, filter] : {std::pair{"Prog.prg", int(FilterPrg)}, std::pair{"Prog.prg", int(FilterPcg)}}) {
        boxes.clear();
        dialogs.queueChoice(dir.write(name, test::prgImage()), filter);
        EXPECT_EQ(FileOpenDlg(OpenPrg), OpenNothing) << filter;
        EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, "Prog.prg")});
    }
    EXPECT_EQ(PrgFileData, "before");
}
