#include "base/messages.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/filesave.h"
#include "files/filestate.h"
#include "files/safewrite.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "fixtures.h"
#include "mainwin/mainfixture.h"
#include "platform/bytes.h"
#include "support/recordingmessageboxes.h"
#include "support/scriptedfiledialogs.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace v40;

namespace {

class Save : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowState();
        SetLanguage(2);
        StyBuiltinBuf = test::emptyTemplate();
    }
    void TearDown() override
    {
        test::ResetWindowState();
        SetLanguage(1);
    }

    QByteArray stem(const QString& name) const { return dir.path(name).toUtf8(); }
    // An arrangement file window on dir/name with the given style block.
    QByteArray arrDoc(const QString& name, int styLinked = 0, const QByteArray& block = {}) const
    {
        return WinDocArrFile({test::arrImage(), stem(name), 1, false, false, {}, false, block, styLinked});
    }
    QByteArray prgDoc(const QString& name, bool pgg, int kind = WinPrgFile) const
    {
        PrgFileDocParts parts;
        parts.kind = kind;
        parts.prgImage = test::prgImage(pgg);
        parts.path = stem(name);
        parts.isPgg = pgg;
        return WinDocPrgFile(parts);
    }
    static QByteArray modified(QByteArray doc, std::initializer_list<int> flags)
    {
        for (int pos : flags)
            DocSetByte(doc, pos, 1);
        return doc;
    }
    std::vector<QString> texts() const
    {
        std::vector<QString> t;
        for (const auto& b : boxes.shown())
            t.push_back(b.text);
        return t;
    }

    test::TempFolder dir;
    test::ScriptedFileDialogs dialogs;
    test::RecordingMessageBoxes boxes;
    test::FaultGuard faults;
};

const QByteArray UserBlock = test::styBlock({test::style("Rock", 100), test::style("Pop", 60)});

} // namespace

// ---- Save ----

TEST_F(Save, AnArrangementIsWrittenWithItsCompanionStyleFile)
{
    // No style block: only the .arr, and the modified and imported marks are cleared.
    const SaveOutcome plain = DocSave(modified(arrDoc("Plain"), {HdrDocModified, HdrDocConverted}));
    EXPECT_EQ(plain.result, 0);
    EXPECT_EQ(dir.read("Plain.arr"), test::arrImage());
    EXPECT_FALSE(dir.exists("Plain.sty"));
    EXPECT_EQ(DocByte(plain.doc, HdrDocModified), 0);
    EXPECT_EQ(DocByte(plain.doc, HdrDocConverted), 0);
    EXPECT_FALSE(plain.pathChanged);

    // The template block is written as the companion too; a block from the companion file
    // is written back.
    const SaveOutcome templ = DocSave(modified(arrDoc("Templ", 1, StyBuiltinBuf), {HdrStyModified}));
    EXPECT_EQ(templ.result, 0);
    EXPECT_EQ(dir.read("Templ.sty"), StyBuiltinBuf);
    EXPECT_EQ(DocByte(templ.doc, HdrStyModified), 0);
    EXPECT_EQ(DocSave(arrDoc("User", 2, UserBlock)).result, 0);
    EXPECT_EQ(dir.read("User.sty").left(UserBlock.size()), UserBlock);

    // A file whose extension is in capitals is written under its own name.
    dir.write("Caps.ARR", QByteArray(10, 'x'));
    const SaveOutcome caps = DocSave(arrDoc("Caps"));
    EXPECT_EQ(dir.read("Caps.ARR"), test::arrImage());
    EXPECT_FALSE(dir.exists("Caps.arr"));
    EXPECT_EQ(caps.files.file, dir.path("Caps.ARR"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Save, TheUntouchedTemplateIsNotWrittenOverAStyleFileOfTheUsers)
{
    // The window found no companion and holds the template; a style file of that name has
    // appeared since (saved there from a style window). Save writes the .arr and leaves it.
    dir.write("Song.sty", UserBlock);
    const SaveOutcome out = DocSave(modified(arrDoc("Song", 1, StyBuiltinBuf), {HdrDocModified}));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(dir.read("Song.arr"), test::arrImage());
    EXPECT_EQ(dir.read("Song.sty"), UserBlock);
    EXPECT_EQ(DocByte(out.doc, HdrDocModified), 0);
    EXPECT_TRUE(boxes.shown().empty());

    // Nor is a block whose styles were all cut (modified): only styles of the file's own that
    // the window changed go over a style file it has not seen.
    QByteArray cut = arrDoc("Song", 1, StyBuiltinBuf);
    DocSetByte(cut, HdrStyModified, 1);
    EXPECT_EQ(DocSave(cut).result, 0);
    EXPECT_EQ(dir.read("Song.sty"), UserBlock);
}

TEST_F(Save, ProgramFilesReplaceTheirTwin)
{
    // A .pgg document whose folder also holds a .prg of the same name: the .prg is gone.
    dir.write("Lead.PRG", test::prgImage());
    const SaveOutcome pgg = DocSave(modified(prgDoc("Lead", true), {HdrPrgModified}));
    EXPECT_EQ(pgg.result, 0);
    EXPECT_EQ(dir.read("Lead.pgg"), test::prgImage(true));
    EXPECT_FALSE(dir.exists("Lead.PRG"));
    EXPECT_EQ(DocByte(pgg.doc, HdrPrgModified), 0);
    // A .prg document without a .pgg: still no .pgg afterwards.
    EXPECT_EQ(DocSave(prgDoc("Bass", false)).result, 0);
    EXPECT_EQ(dir.read("Bass.prg"), test::prgImage());
    EXPECT_FALSE(dir.exists("Bass.pgg"));
}

TEST_F(Save, StyleAndGlobalFilesAndKindsWithNothingToSave)
{
    const QByteArray sty = modified(WinDocStyFile(WinStyFile, UserBlock, stem("Set"), 1, false), {HdrStyModified});
    const SaveOutcome s = DocSave(sty);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(dir.read("Set.sty").left(UserBlock.size()), UserBlock);
    EXPECT_EQ(DocByte(s.doc, HdrStyModified), 0);

    const SaveOutcome g = DocSave(modified(WinDocGbl(WinGblFile, test::gblImage(), stem("Setup"), 1, false), {HdrDocModified}));
    EXPECT_EQ(g.result, 0);
    EXPECT_EQ(dir.read("Setup.gbl"), test::gblImage());
    EXPECT_EQ(DocByte(g.doc, HdrDocModified), 0);

    for (const QByteArray& doc : {WinDocArrBank(WinArrA, test::arrImage()), WinDocBsq(test::bsqImage(), stem("Songs"), 1),
                                  WinDocGbl(WinGblInstr, test::gblImage(), {}, 0, false)}) {
        const SaveOutcome none = DocSave(doc);
        EXPECT_EQ(none.result, 0);
        EXPECT_EQ(none.doc, doc);
    }
    EXPECT_EQ(QDir(dir.folder()).entryList(QDir::Files).size(), 2);
}

TEST_F(Save, AFailedWriteKeepsTheOldFileAndTheFlags)
{
    dir.write("Song.arr", "old");
    FileFaultHook = [](const QString& path) { return path.endsWith(".arr") ? EIO : 0; };
    const QByteArray doc = modified(arrDoc("Song", 2, UserBlock), {HdrDocModified, HdrStyModified});
    const SaveOutcome out = DocSave(doc);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.doc, doc) << "the flags stay: the close question asks again";
    EXPECT_EQ(dir.read("Song.arr"), "old");
    EXPECT_FALSE(dir.exists("Song.sty"));
    EXPECT_EQ(texts(), std::vector<QString>{"Error I/O device"});
    EXPECT_EQ(boxes.shown()[0].title, "Saving Song.arr");

    // The companion fails after the .arr was written: the old .arr is put back, so the two
    // files stay a pair (the .arr never points at styles the companion lacks), and the window
    // keeps its marks, so the close question asks again.
    boxes.clear();
    FileFaultHook = [](const QString& path) { return path.endsWith(".sty") ? EIO : 0; };
    const SaveOutcome half = DocSave(doc);
    EXPECT_EQ(half.result, 1);
    EXPECT_EQ(half.doc, doc);
    EXPECT_EQ(dir.read("Song.arr"), "old");
    EXPECT_FALSE(dir.exists("Song.sty"));
    EXPECT_EQ(texts(), std::vector<QString>{"Error I/O device"});
}

TEST_F(Save, AFailedStepLeavesBothFilesAsTheyWereInEverySave)
{
    // The window's styles changed (pasted with their arrangements): every save writes the
    // companion first, then the .arr. Either write fails. Each save leaves the .arr and the
    // companion as they were before it (no new .arr where there was none): a companion
    // written before a failed .arr is put back before the failure's box waits on the user, and
    // the box names the file that failed. The window's document stays as it was.
    const QByteArray pasted = test::styBlock({test::style("Solo", 100), test::style("Funk", 100)});
    const QByteArray doc = modified(arrDoc("Song", 2, pasted), {HdrDocModified, HdrStyModified});
    const DocFileState seen = [&] {
        dir.write("Song.arr", "old");
        dir.write("Song.sty", UserBlock);
        DocFileState f;
        f.styContent = FileContentOf(dir.path("Song.sty"));
        f.styBlock = UserBlock;
        return f;
    }();
    struct Save {
        const char* what;
        std::function<SaveOutcome()> save;
        QString arrFile;
        QByteArray arrBefore; // empty: no such file
        QString styFile;
        QByteArray styBefore; // empty: no such file
        QString message;
    };
    const Save saves[] = {
        {"File > Save", [&] { return DocSave(doc, seen); }, "Song.arr", "old", "Song.sty", UserBlock, "Error I/O device"},
        {"close", [&] { return ArrSaveOnClose(doc, seen); }, "Song.arr", "old", "Song.sty", UserBlock, "Disk writing error"},
        {"Save As", [&] {
             dialogs.queueChoice(dir.path("Copy.arr"), SaveArr);
             return DocSaveAs(doc, seen);
         }, "Copy.arr", {}, "Copy.sty", {}, "Disk writing error"},
    };
    for (const bool arrFails : {false, true}) {
        SCOPED_TRACE(arrFails ? "the .arr's write, once the companion is written" : "the companion's write");
        for (const Save& c : saves) {
            SCOPED_TRACE(c.what);
            boxes.clear();
            const auto onDisk = [&](const QString& name) { return dir.exists(name) ? dir.read(name) : QByteArray(); };
            // A save reads an existing companion twice before it writes anything: its plan's
            // look and the copy it keeps to put back.
            int styCalls = 0;
            FileFaultHook = [&](const QString& path) {
                if (arrFails)
                    return path == dir.path(c.arrFile) && onDisk(c.styFile) != c.styBefore ? EIO : 0;
                return path == dir.path(c.styFile) && ++styCalls > (c.styBefore.isEmpty() ? 0 : 2) ? EIO : 0;
            };
            // While the failure's box waits for the user, both files are as they were.
            std::optional<std::pair<QByteArray, QByteArray>> atBox;
            boxes.whileNextShown([&] { atBox.emplace(onDisk(c.arrFile), onDisk(c.styFile)); });
            const SaveOutcome out = c.save();
            FileFaultHook = nullptr; // its count ends with this case
            EXPECT_EQ(atBox, std::make_optional(std::pair{c.arrBefore, c.styBefore}));
            EXPECT_EQ(out.result, 1);
            EXPECT_EQ(out.doc, doc);
            EXPECT_FALSE(out.pathChanged);
            EXPECT_EQ(dir.exists(c.arrFile), !c.arrBefore.isEmpty());
            EXPECT_EQ(onDisk(c.arrFile), c.arrBefore);
            EXPECT_EQ(dir.exists(c.styFile), !c.styBefore.isEmpty());
            EXPECT_EQ(onDisk(c.styFile), c.styBefore);
            EXPECT_EQ(texts(), std::vector<QString>{c.message});
            if (!boxes.shown().empty()) {
                EXPECT_EQ(boxes.shown()[0].title, "Saving " + (arrFails ? c.arrFile : c.styFile));
            }
        }
    }

    // Once both can be written, the close writes both.
    FileFaultHook = nullptr;
    const SaveOutcome out = ArrSaveOnClose(doc, seen);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(dir.read("Song.arr"), test::arrImage());
    EXPECT_EQ(dir.read("Song.sty").left(pasted.size()), pasted);
    EXPECT_EQ(DocByte(out.doc, HdrDocModified) + DocByte(out.doc, HdrStyModified), 0);
}

TEST_F(Save, AFullDiskIsToldByTheFileAndTriedAgainInEverySave)
{
    // The companion's write finds the disk full once: File > Save, the close and Save As each
    // say so, naming the file, and write the pair once the user has answered.
    const QByteArray doc = modified(arrDoc("Song", 2, UserBlock), {HdrDocModified, HdrStyModified});
    struct Case {
        const char* what;
        std::function<SaveOutcome()> save;
        QString styFile;
    };
    const Case cases[] = {
        {"File > Save", [&] { return DocSave(doc); }, "Song.sty"},
        {"close", [&] { return ArrSaveOnClose(doc); }, "Song.sty"},
        {"Save As", [&] {
             dialogs.queueChoice(dir.path("Copy.arr"), SaveArr);
             return DocSaveAs(doc);
         }, "Copy.sty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        int fails = 1;
        FileFaultHook = [&](const QString& path) { return path == dir.path(c.styFile) && fails-- > 0 ? ENOSPC : 0; };
        const SaveOutcome out = c.save();
        FileFaultHook = nullptr; // its count ends with this case
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(texts(), std::vector<QString>{"Disk full"});
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown()[0].title, "Saving " + c.styFile);
        EXPECT_EQ(dir.read(c.styFile), UserBlock);
        QFile::remove(dir.path(c.styFile));
    }
}

TEST_F(Save, APutBackLeavesTheFileAsItWasThroughALink)
{
    // The file a save writes first is a symbolic link, and the second write fails, so the
    // first file is put back: the companion written before the .arr, or the .arr written
    // before the companion is deleted (the close of a window whose last style was cut). A link
    // to a file gets that file back with its permissions, and stays a link; a link to nothing
    // is left pointing at nothing (no empty file invented at its target).
    const QByteArray written = modified(arrDoc("Song", 2, UserBlock), {HdrDocModified, HdrStyModified});
    const QByteArray cut = modified(arrDoc("Song", 1, StyBuiltinBuf), {HdrDocModified, HdrStyModified});
    DocFileState seen;
    struct Case {
        const char* what;
        QString link;   // the file written first
        QString second; // the file whose step fails
        std::function<SaveOutcome()> save;
        bool targetExists;
    };
    const Case cases[] = {
        {"the companion, a link to a file", "Song.sty", "Song.arr", [&] { return DocSave(written, seen); }, true},
        {"the companion, a link to nothing", "Song.sty", "Song.arr", [&] { return DocSave(written, seen); }, false},
        {"the .arr, a link to a file", "Song.arr", "Song.sty", [&] { return ArrSaveOnClose(cut, seen); }, true},
        {"the .arr, a link to nothing", "Song.arr", "Song.sty", [&] { return ArrSaveOnClose(cut, seen); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const bool styLink = c.link == "Song.sty";
        const QString real = styLink ? "Real.sty" : "Real.arr";
        // As the window read it: a style file of its own, or the template, which the close
        // deletes.
        const QByteArray old = styLink ? test::styBlock({test::style("Solo", 100)}) : "old";
        if (c.targetExists) {
            dir.write(real, old);
            QFile::setPermissions(dir.path(real), QFile::ReadOwner | QFile::WriteOwner);
        }
        if (!styLink)
            dir.write("Song.sty", StyBuiltinBuf);
        ASSERT_TRUE(QFile::link(dir.path(real), dir.path(c.link)));
        seen = {};
        seen.styContent = FileContentOf(dir.path("Song.sty"));
        seen.styBlock = styLink ? old : StyBuiltinBuf;
        const QString second = dir.path(c.second);
        FileFaultHook = [&](const QString& path) {
            const bool firstWritten = dir.exists(real) != c.targetExists || (c.targetExists && dir.read(real) != old);
            return path == second && firstWritten ? EIO : 0;
        };
        const SaveOutcome out = c.save();
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(texts(), std::vector<QString>{styLink ? "Error I/O device" : "Disk writing error"});
        EXPECT_TRUE(QFileInfo(dir.path(c.link)).isSymLink());
        EXPECT_EQ(dir.exists(real), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(dir.read(real), old);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.path(real)).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        FileFaultHook = nullptr;
        for (const QString& name : {QStringLiteral("Song.arr"), QStringLiteral("Song.sty"), real})
            QFile::remove(dir.path(name));
    }
}

TEST_F(Save, AFileThatCannotBeKeptToPutBackIsNotWritten)
{
    // The file a save writes first is there but cannot be read whole, so a failure of the
    // second step could not put it back: the companion a save writes before the .arr, the .arr
    // the close writes before it deletes the companion. Such a save writes nothing, says why,
    // and the window stays modified. The .arr alone need not be put back where the companion
    // goes first: an .arr that cannot be read is then no reason to refuse.
    const QByteArray written = modified(arrDoc("Song", 2, UserBlock), {HdrDocModified, HdrStyModified});
    const QByteArray cut = modified(arrDoc("Song", 1, StyBuiltinBuf), {HdrDocModified, HdrStyModified});
    const QByteArray huge(16 * 1024 * 1024 + 1, 'x');
    const QByteArray soloBlock = test::styBlock({test::style("Solo", 100)});
    struct Case {
        const char* what;
        QString unreadable;  // the file whose reads fail after the save's first look
        QByteArray arrBefore;
        QByteArray doc;
        bool closing;
        QString message; // empty: saved
    };
    const Case cases[] = {
        {"the companion, File > Save", "Song.sty", "old", written, false, "Error I/O device"},
        {"the companion, close", "Song.sty", "old", written, true, "Error I/O device"},
        {"the .arr, close deleting the companion", "Song.arr", "old", cut, true, "Error I/O device"},
        {"the .arr larger than is kept, close deleting the companion", "", huge, cut, true, "Disk reading error"},
        {"the .arr larger than is kept, File > Save writing the companion first", "", huge, written, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        dir.write("Song.arr", c.arrBefore);
        const QByteArray styBefore = c.doc == cut ? StyBuiltinBuf : soloBlock;
        dir.write("Song.sty", styBefore);
        DocFileState seen;
        seen.styContent = FileContentOf(dir.path("Song.sty"));
        seen.styBlock = styBefore;
        // The save's first look at the companion is the one its plan reads.
        int reads = 0;
        FileFaultHook = [&](const QString& path) {
            return !c.unreadable.isEmpty() && path.endsWith(c.unreadable) && reads++ == (c.unreadable == "Song.sty" ? 1 : 0)
                       ? EIO
                       : 0;
        };
        const SaveOutcome out = c.closing ? ArrSaveOnClose(c.doc, seen) : DocSave(c.doc, seen);
        FileFaultHook = nullptr; // its count ends with this case
        if (c.message.isEmpty()) {
            EXPECT_EQ(out.result, 0);
            EXPECT_EQ(dir.read("Song.arr"), test::arrImage());
            EXPECT_TRUE(texts().empty());
            continue;
        }
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.doc, c.doc);
        EXPECT_TRUE(dir.read("Song.arr") == c.arrBefore);
        EXPECT_EQ(dir.read("Song.sty"), styBefore);
        EXPECT_EQ(texts(), std::vector<QString>{c.message});
    }
}

TEST_F(Save, AWriteProtectedFileIsRefusedWithMessage17)
{
    const QString file = dir.write("Locked.gbl", "old");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray doc = modified(WinDocGbl(WinGblFile, test::gblImage(), stem("Locked"), 1, false), {HdrDocModified});
    const SaveOutcome out = DocSave(doc);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.doc, doc);
    EXPECT_EQ(dir.read("Locked.gbl"), "old");
    EXPECT_EQ(texts(), std::vector<QString>{"Read only file"});

    // Save As onto it: the same refusal, titled with the file.
    boxes.clear();
    dialogs.queueChoice(file, SaveGbl);
    EXPECT_EQ(DocSaveAs(doc).result, 1);
    EXPECT_EQ(dir.read("Locked.gbl"), "old");
    ASSERT_EQ(texts(), std::vector<QString>{"Read only file"});
    EXPECT_EQ(boxes.shown()[0].title, "Saving Locked.gbl");
}

TEST_F(Save, AWriteProtectedTwinOrCompanionIsNotDeleted)
{
    const auto protect = [](const QString& file) {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    };
    // Save of a .pgg document beside a write-protected .prg: the .pgg is written, the .prg
    // stays, and the result tells the caller.
    protect(dir.write("Lead.prg", test::prgImage()));
    const SaveOutcome prg = DocSave(modified(prgDoc("Lead", true), {HdrPrgModified}));
    EXPECT_EQ(prg.result, 1);
    EXPECT_EQ(dir.read("Lead.pgg"), test::prgImage(true));
    EXPECT_EQ(dir.read("Lead.prg"), test::prgImage());
    EXPECT_EQ(texts(), std::vector<QString>{"Read only file"});

    // The close save of a window whose last named style was cut deletes the companion it
    // read; one that was write-protected then is refused, and the .arr is put back.
    boxes.clear();
    dir.write("T.arr", "old");
    protect(dir.write("T.sty", UserBlock));
    DocFileState seen;
    seen.styContent = FileContentOf(dir.path("T.sty"));
    const QByteArray cut = modified(arrDoc("T", 1, StyBuiltinBuf), {HdrDocModified, HdrStyModified});
    const SaveOutcome arr = ArrSaveOnClose(cut, seen);
    EXPECT_EQ(arr.result, 1);
    EXPECT_EQ(arr.doc, cut);
    EXPECT_EQ(dir.read("T.sty"), UserBlock);
    EXPECT_EQ(dir.read("T.arr"), "old");
    EXPECT_EQ(texts(), std::vector<QString>{"Read only file"});
}

TEST_F(Save, ANewArrangementDeletesOnlyATemplateCompanion)
{
    // A saved new arrangement (untitled no more) with the template block.
    QByteArray doc = WinDocArrNew(test::arrImage(), StyBuiltinBuf, 1);
    DocSetPath(doc, stem("Fresh"));
    DocSetByte(doc, HdrDocUntitled, 0);

    // A companion that holds just the template as a save writes it goes ...
    ASSERT_EQ(DocSave(arrDoc("Fresh", 1, StyBuiltinBuf)).result, 0);
    ASSERT_TRUE(dir.exists("Fresh.sty"));
    EXPECT_EQ(DocSave(doc).result, 0);
    EXPECT_FALSE(dir.exists("Fresh.sty"));
    EXPECT_EQ(dir.read("Fresh.arr"), test::arrImage());
    // ... any other file stays.
    dir.write("Fresh.sty", UserBlock);
    EXPECT_EQ(DocSave(doc).result, 0);
    EXPECT_EQ(dir.read("Fresh.sty"), UserBlock);

    // With a block of its own the companion is written.
    QByteArray own = doc;
    StyDocSetBlock(own, UserBlock);
    DocSetByte(own, HdrStyLinked, 2);
    EXPECT_EQ(DocSave(own).result, 0);
    EXPECT_EQ(dir.read("Fresh.sty").left(UserBlock.size()), UserBlock);

    // Still untitled: Save goes through Save As.
    dialogs.queueCancel();
    EXPECT_EQ(DocSave(WinDocArrNew(test::arrImage(), StyBuiltinBuf, 2)).result, 1);
    EXPECT_EQ(dialogs.saveRequests().size(), 1u);
}

TEST_F(Save, ACompanionThatCouldNotBeReadIsNeverReplaced)
{
    const QString kept = dir.write("Song.sty", "damaged");
    DocFileState files;
    files.styKept = kept;
    files.styContent = FileContentOf(kept); // as the window saw it when its read failed
    const QByteArray doc = modified(arrDoc("Song", 1, StyBuiltinBuf), {HdrDocModified});

    const SaveOutcome saved = DocSave(doc, files);
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(dir.read("Song.arr"), test::arrImage());
    EXPECT_EQ(dir.read("Song.sty"), "damaged");
    EXPECT_EQ(saved.files.styKept, kept);

    // Neither the close save (which deletes the companion of a template block) ...
    EXPECT_EQ(ArrSaveOnClose(modified(doc, {HdrStyModified}), files).result, 0);
    EXPECT_EQ(dir.read("Song.sty"), "damaged");
    // ... nor Save As under the style filter onto it.
    dialogs.queueChoice(kept, SaveSty);
    EXPECT_EQ(DocSaveAs(doc, files).result, 1);
    EXPECT_EQ(dir.read("Song.sty"), "damaged");
    EXPECT_EQ(texts(), std::vector<QString>{ErrMsgText(4, "Song.sty")});
    // Another name is written as usual.
    dialogs.queueChoice(dir.path("Other.sty"), SaveSty);
    EXPECT_EQ(DocSaveAs(arrDoc("Song", 1, StyBuiltinBuf), files).result, 0);
    EXPECT_TRUE(dir.exists("Other.sty"));

    // Styles pasted into the window (with arrangements that play them) cannot be saved
    // beside it: Save and the close refuse, and the .arr stays as it was, so it never points
    // at styles its companion does not hold. Save As under another name saves both.
    boxes.clear();
    dir.write("Song.arr", "old");
    const QByteArray pasted = modified(arrDoc("Song", 2, UserBlock), {HdrDocModified, HdrStyModified});
    for (const SaveOutcome& refused : {DocSave(pasted, files), ArrSaveOnClose(pasted, files)}) {
        EXPECT_EQ(refused.result, 1);
        EXPECT_EQ(refused.doc, pasted);
    }
    EXPECT_EQ(dir.read("Song.arr"), "old");
    EXPECT_EQ(dir.read("Song.sty"), "damaged");
    EXPECT_EQ(texts(), (std::vector<QString>{ErrMsgText(4, "Song.sty"), ErrMsgText(4, "Song.sty")}));
    dialogs.queueChoice(dir.path("Moved.arr"), SaveArr);
    EXPECT_EQ(DocSaveAs(pasted, files).result, 0);
    EXPECT_EQ(dir.read("Moved.sty").left(UserBlock.size()), UserBlock);
}

// ---- Save As ----

TEST_F(Save, SaveAsProposesByKind)
{
    LastDir = QStringLiteral("/last");
    LastPrgDir = QStringLiteral("/lastprg");
    LastGblDir = QStringLiteral("/lastgbl");
    struct Case {
        QByteArray doc;
        int filter;
        QString folder;
        QString ext;
        QString name;
    };
    const std::vector<Case> cases = {
        {WinDocArrBank(WinArrA, test::arrImage()), 1, "/last", "arr", "d40ArrA.arr"},
        {WinDocArrBank(WinArrB, test::arrImage()), 1, "/last", "arr", "d40ArrB.arr"},
        {arrDoc("Song"), 1, "/last", "arr", dir.path("Song.arr")},
        {WinDocArrNew(test::arrImage(), StyBuiltinBuf, 3), 1, "/last", "arr", "Untitled.arr"},
        {WinDocStyFile(WinStyFile, UserBlock, stem("Set"), 1, false), 2, "/last", "sty", "Untitled.sty"},
        {WinDocStyFile(WinStyNew, UserBlock, {}, 2, false), 2, "/last", "sty", "Untitled.sty"},
        {prgDoc("Lead", true), 4, dir.folder(), "pgg", "Lead.pgg"},
        {prgDoc("Bass", false), 3, dir.folder(), "prg", "Bass.prg"},
        {prgDoc("", true, WinPrgNew), 3, "/lastprg", "pgg", "Untitled.pgg"},
        {WinDocGbl(WinGblFile, test::gblImage(), stem("Setup"), 1, false), 5, "/lastgbl", "gbl", "Setup.gbl"},
        {WinDocGbl(WinGblInstr, test::gblImage(), {}, 0, false), 5, "/lastgbl", "gbl", "Global Parameters.gbl"},
    };
    for (const Case& c : cases) {
        dialogs.queueCancel();
        EXPECT_EQ(DocSaveAs(c.doc).result, 1);
        const SaveRequest& r = dialogs.saveRequests().back();
        EXPECT_EQ(r.filterIndex, c.filter) << c.name.toStdString();
        EXPECT_EQ(r.initialFolder, c.folder) << c.name.toStdString();
        EXPECT_EQ(r.defaultExtension, c.ext) << c.name.toStdString();
        EXPECT_EQ(r.fileName, c.name);
        EXPECT_TRUE(r.overwritePrompt && r.pathMustExist && r.hideReadOnly);
        EXPECT_EQ(r.title, "Save file as");
        EXPECT_EQ(r.filters, SaveAsFilterList);
    }
    EXPECT_EQ(ParseFileFilters(SaveAsFilterList).size(), 6u);
    // A kind Save As cannot write shows no dialog.
    const int shown = dialogs.shown();
    EXPECT_EQ(DocSaveAs(WinDocBsq(test::bsqImage(), stem("Songs"), 1)).result, 1);
    EXPECT_EQ(dialogs.shown(), shown);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Save, SaveAsWritesTheFormatOfTheFilter)
{
    // A factory bank: the file is written, the window stays the factory list.
    const QByteArray bank = WinDocArrBank(WinArrA, test::arrImage());
    dialogs.queueChoice(dir.path("MyBank.arr"), SaveArr);
    SaveOutcome out = DocSaveAs(bank);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.doc, bank);
    EXPECT_FALSE(out.pathChanged);
    EXPECT_EQ(dir.read("MyBank.arr"), test::arrImage());

    // An arrangement window: its path, marks and companion follow the new name.
    dialogs.queueChoice(dir.path("Copy.arr"), SaveArr);
    out = DocSaveAs(modified(arrDoc("Song", 2, UserBlock), {HdrDocModified, HdrDocConverted, HdrStyModified}));
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.pathChanged);
    EXPECT_EQ(DocPathOf(out.doc), dir.path("Copy"));
    EXPECT_EQ(DocByte(out.doc, HdrDocModified) + DocByte(out.doc, HdrDocConverted) + DocByte(out.doc, HdrStyModified), 0);
    EXPECT_EQ(dir.read("Copy.arr"), test::arrImage());
    EXPECT_EQ(dir.read("Copy.sty").left(UserBlock.size()), UserBlock);
    EXPECT_FALSE(dir.exists("Song.arr"));
    // The template block is not written by Save As.
    dialogs.queueChoice(dir.path("Copy2.arr"), SaveArr);
    EXPECT_EQ(DocSaveAs(arrDoc("Song", 1, StyBuiltinBuf)).result, 0);
    EXPECT_FALSE(dir.exists("Copy2.sty"));

    // An arrangement window under the style filter: only its companion block, as the .sty
    // of the chosen name, which becomes the window's path.
    dialogs.queueChoice(dir.path("Blocks.sty"), SaveSty);
    out = DocSaveAs(arrDoc("Song", 2, UserBlock));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(DocKind(out.doc), WinArrFile);
    EXPECT_EQ(DocPathOf(out.doc), dir.path("Blocks"));
    EXPECT_EQ(dir.read("Blocks.sty").left(UserBlock.size()), UserBlock);
    EXPECT_FALSE(dir.exists("Blocks.arr"));
    // With changed arrangements the answer is "not saved": a window that asked to close on
    // them stays open.
    dialogs.queueChoice(dir.path("Blocks2.sty"), SaveSty);
    out = DocSaveAs(modified(arrDoc("Song", 2, UserBlock), {HdrDocModified}));
    EXPECT_EQ(out.result, 1);
    EXPECT_TRUE(dir.exists("Blocks2.sty"));
    EXPECT_EQ(DocByte(out.doc, HdrDocModified), 1);
    EXPECT_EQ(DocPathOf(out.doc), dir.path("Blocks2"));

    // A .pgg document under the .prg filter is written as .pgg; the .prg of that name goes.
    dir.write("Keys.prg", test::prgImage());
    LastPrgDir.clear();
    dialogs.queueChoice(dir.path("Keys.prg"), SavePrg);
    out = DocSaveAs(modified(prgDoc("Lead", true), {HdrPrgModified}));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(dir.read("Keys.pgg"), test::prgImage(true));
    EXPECT_FALSE(dir.exists("Keys.prg"));
    EXPECT_EQ(DocPathOf(out.doc), dir.path("Keys"));
    EXPECT_EQ(DocByte(out.doc, HdrPrgModified), 0);
    EXPECT_EQ(LastPrgDir, dir.folder());

    // The instrument's global window writes the file and keeps its title.
    const QByteArray instr = WinDocGbl(WinGblInstr, test::gblImage(), {}, 0, false);
    dialogs.queueChoice(dir.path("Instr.gbl"), SaveGbl);
    out = DocSaveAs(instr);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.doc, instr);
    EXPECT_EQ(LastGblDir, dir.folder());
    EXPECT_EQ(dir.read("Instr.gbl"), test::gblImage());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Save, NewWindowsSavedUnderANameSaveAsFileWindowsAfterwards)
{
    // Kinds 20, 22 and 24 keep their kind, lose their untitled mark, and Save then writes
    // the file they were saved as.
    dialogs.queueChoice(dir.path("Arr.arr"), SaveArr);
    SaveOutcome arr = DocSaveAs(WinDocArrNew(test::arrImage(), StyBuiltinBuf, 1));
    EXPECT_EQ(DocKind(arr.doc), WinArrNew);
    EXPECT_EQ(DocByte(arr.doc, HdrDocUntitled), 0);
    EXPECT_FALSE(dir.exists("Arr.sty")) << "the template block is not written";

    dialogs.queueChoice(dir.path("Prg.prg"), SavePrg);
    SaveOutcome prg = DocSaveAs(prgDoc("", false, WinPrgNew));
    EXPECT_EQ(DocKind(prg.doc), WinPrgNew);
    EXPECT_EQ(DocByte(prg.doc, HdrDocUntitled), 0);
    dir.write("Prg.prg", "changed on disk");
    EXPECT_EQ(DocSave(prg.doc, prg.files).result, 0);
    EXPECT_EQ(dir.read("Prg.prg"), test::prgImage());

    dialogs.queueChoice(dir.path("Sty.sty"), SaveSty);
    SaveOutcome sty = DocSaveAs(WinDocStyFile(WinStyNew, UserBlock, {}, 1, false));
    EXPECT_EQ(DocKind(sty.doc), WinStyNew);
    EXPECT_EQ(DocByte(sty.doc, HdrDocUntitled), 0);
    QFile::remove(dir.path("Sty.sty"));
    EXPECT_EQ(DocSave(sty.doc, sty.files).result, 0);
    EXPECT_TRUE(dir.exists("Sty.sty"));
    EXPECT_EQ(dialogs.saveRequests().size(), 3u) << "Save asked no name";
}

TEST_F(Save, SaveAsOntoTheWindowsOwnNameKeepsTheStyleFileAsSaveDoes)
{
    // The window read Song.sty ("Rock", "Pop"); a style window saved "Funk" into its entry 2
    // since. Save As onto Song.arr itself saves the window's own files: the style file is kept
    // as File > Save keeps it, so only styles the window changed go into it, beside "Funk".
    const QByteArray funkFile =
        test::styBlock({test::style("Rock", 100), test::style("Pop", 60), test::style("Funk", 100)});
    const QByteArray soulBlock = test::styBlock({test::style("Rock", 100), test::style("Soul", 80)});
    const QByteArray soulFunkFile =
        test::styBlock({test::style("Rock", 100), test::style("Soul", 80), test::style("Funk", 100)});
    struct Case {
        const char* what;
        QByteArray block;
        bool styModified;
        QByteArray styAfter;
    };
    const Case cases[] = {
        {"only arrangements changed", UserBlock, false, funkFile},
        {"a style changed in the window", soulBlock, true, soulFunkFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("Song.arr", "old");
        const QString sty = dir.write("Song.sty", UserBlock);
        DocFileState seen;
        seen.styContent = FileContentOf(sty);
        seen.styBlock = UserBlock;
        QFile::remove(sty);
        dir.write("Song.sty", funkFile);
        QByteArray doc = modified(arrDoc("Song", 2, c.block), {HdrDocModified});
        DocSetByte(doc, HdrStyModified, c.styModified ? 1 : 0);

        dialogs.queueChoice(dir.path("Song.arr"), SaveArr);
        const SaveOutcome out = DocSaveAs(doc, seen);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(dir.read("Song.arr"), test::arrImage());
        EXPECT_EQ(dir.read("Song.sty"), c.styAfter);
        EXPECT_EQ(DocByte(out.doc, HdrDocModified), 0);
        // The window holds what its companion holds now: the styles saved there since, and
        // its own changes brought in.
        EXPECT_TRUE(SameContent(out.files.styContent, FileContentOf(sty)));
        EXPECT_TRUE(out.styTaken);
        EXPECT_EQ(StyDocBlock(out.doc), c.styAfter);
        EXPECT_EQ(DocByte(out.doc, HdrStyModified), 0);
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Save, SaveAsRefusesWhatDoesNotFitAsACancel)
{
    struct Case {
        QByteArray doc;
        QString path;
        int filter;
    };
    const std::vector<Case> cases = {
        {arrDoc("Song"), dir.path("All.arr"), SaveAll},               // "All files"
        {arrDoc("Song"), dir.path("P.prg"), SavePrg},                 // another kind's format
        {arrDoc("Song"), dir.path("S.sty"), SaveSty},                 // no style block to write
        {WinDocStyFile(WinStyFile, UserBlock, stem("S"), 1, false), dir.path("A.arr"), SaveArr},
        {prgDoc("Lead", false), dir.path("G.gbl"), SaveGbl},
        {WinDocArrBank(WinArrB, test::arrImage()), dir.path("B.sty"), SaveSty},
        {arrDoc("Song"), dir.folder() + "/", SaveArr},                // no name
    };
    for (const Case& c : cases) {
        const QByteArray doc = modified(c.doc, {HdrDocModified});
        dialogs.queueChoice(c.path, c.filter);
        const SaveOutcome out = DocSaveAs(doc);
        EXPECT_EQ(out.result, 1) << c.path.toStdString();
        EXPECT_EQ(out.doc, doc);
    }
    EXPECT_TRUE(QDir(dir.folder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(boxes.shown().empty());

    // A path too long to be kept: "Path not found", nothing written.
    dialogs.queueChoice(dir.folder() + "/" + QString(240, 'x') + ".arr", SaveArr);
    EXPECT_EQ(DocSaveAs(arrDoc("Song")).result, 1);
    EXPECT_EQ(texts(), std::vector<QString>{"Path not found"});
}

TEST_F(Save, SaveAsNamesGetTheExtensionOfTheirFormat)
{
    // The written file is always the new path with the format's extension, so Save writes
    // the same file again.
    dialogs.queueChoice(dir.path("Mix.bak"), SaveArr);
    SaveOutcome out = DocSaveAs(arrDoc("Song"));
    EXPECT_TRUE(dir.exists("Mix.arr"));
    EXPECT_FALSE(dir.exists("Mix.bak"));
    EXPECT_EQ(DocPathOf(out.doc), dir.path("Mix"));
    dialogs.queueChoice(dir.path("Plain"), SaveGbl);
    out = DocSaveAs(WinDocGbl(WinGblFile, test::gblImage(), stem("Setup"), 1, false));
    EXPECT_TRUE(dir.exists("Plain.gbl"));
    EXPECT_EQ(DocPathOf(out.doc), dir.path("Plain"));
    dialogs.queueChoice(dir.path("Loud.ARR"), SaveArr);
    out = DocSaveAs(arrDoc("Song"));
    EXPECT_TRUE(dir.exists("Loud.ARR"));
    EXPECT_EQ(out.files.file, dir.path("Loud.ARR"));

    // A file whose extension differs only in letter case is that file: it is replaced (after
    // the question) under its own name, and no second file appears beside it.
    dir.write("Band.ARR", "old");
    dir.write("Keys.PGG", "old");
    dialogs.queueChoice(dir.path("Band.arr"), SaveArr);
    out = DocSaveAs(arrDoc("Song"));
    EXPECT_EQ(dir.read("Band.ARR"), test::arrImage());
    EXPECT_FALSE(dir.exists("Band.arr"));
    EXPECT_EQ(out.files.file, dir.path("Band.ARR"));
    dialogs.queueChoice(dir.path("Keys.prg"), SavePrg);
    out = DocSaveAs(prgDoc("Lead", true));
    EXPECT_EQ(dir.read("Keys.PGG"), test::prgImage(true));
    EXPECT_FALSE(dir.exists("Keys.pgg"));
    EXPECT_EQ(out.files.file, dir.path("Keys.PGG"));
    EXPECT_EQ(boxes.shown().size(), 2u) << "each asked about by the name it has on disk";
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("Band.ARR already exists"));
}

TEST_F(Save, SaveAsAsksBeforeReplacingAFileTheDialogDidNotName)
{
    // The dialog asked only about the name it returned. A file of the user's that the save
    // would put something else in place of, or delete beside it, is asked about here; No
    // writes nothing and answers as a cancel does.
    struct Case {
        QByteArray doc;
        QString chosen; // the name the dialog returned (no such file)
        int filter;
        QString mine;   // the user's file the save would replace or delete
    };
    const std::vector<Case> cases = {
        {arrDoc("Song"), "Mix.bak", SaveArr, "Mix.arr"},          // given the format's extension
        {prgDoc("Lead", true), "Keys.prg", SavePrg, "Keys.pgg"},   // a .pgg document stays .pgg
        {prgDoc("Lead", true), "Pads.pgg", SavePgg, "Pads.prg"},   // the twin it deletes
        {WinDocGbl(WinGblFile, test::gblImage(), stem("Setup"), 1, false), "Setup.old", SaveGbl, "Setup.gbl"},
        {WinDocStyFile(WinStyFile, UserBlock, stem("Set"), 1, false), "Beat.bak", SaveSty, "Beat.sty"},
        {arrDoc("Song", 2, UserBlock), "Other.arr", SaveArr, "Other.sty"}, // the new name's companion
    };
    for (const Case& c : cases) {
        const std::string name = c.mine.toStdString();
        dir.write(c.mine, "mine");
        const QByteArray doc = modified(c.doc, {HdrDocModified, HdrPrgModified, HdrStyModified});
        boxes.clear();
        boxes.queueAnswers({AnswerNo});
        dialogs.queueChoice(dir.path(c.chosen), c.filter);
        const SaveOutcome refused = DocSaveAs(doc);
        EXPECT_EQ(refused.result, 1) << name;
        EXPECT_EQ(refused.doc, doc) << name;
        EXPECT_EQ(dir.read(c.mine), "mine") << name;
        EXPECT_EQ(QDir(dir.folder()).entryList(QDir::Files).size(), 1) << name;
        ASSERT_EQ(boxes.shown().size(), 1u) << name;
        EXPECT_EQ(boxes.shown()[0].style, MsgYesNoExclamation | MsgDefaultButton2);
        EXPECT_EQ(boxes.shown()[0].title, "Save file as");
        EXPECT_EQ(boxes.shown()[0].text, c.mine + " already exists.\nDo you want to replace it?");

        boxes.queueAnswers({AnswerYes});
        dialogs.queueChoice(dir.path(c.chosen), c.filter);
        EXPECT_EQ(DocSaveAs(doc).result, 0) << name;
        EXPECT_NE(dir.read(c.mine), "mine") << name;
        for (const QString& f : QDir(dir.folder()).entryList(QDir::Files))
            QFile::remove(dir.path(f));
    }

    // A .pgg document saved as the .prg name the dialog asked about: no further question.
    dir.write("Keys.prg", test::prgImage());
    boxes.clear();
    dialogs.queueChoice(dir.path("Keys.prg"), SavePrg);
    EXPECT_EQ(DocSaveAs(prgDoc("Lead", true)).result, 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(dir.exists("Keys.prg"));

    // A style file of the new name that the save leaves (the window holds the template, or no
    // styles): no question, and it stays as it is.
    for (int styLinked : {0, 1}) {
        SCOPED_TRACE(styLinked);
        dir.write("Other.sty", "mine");
        boxes.clear();
        dialogs.queueChoice(dir.path("Other.arr"), SaveArr);
        const QByteArray block = styLinked == 1 ? StyBuiltinBuf : QByteArray();
        EXPECT_EQ(DocSaveAs(modified(arrDoc("Song", styLinked, block), {HdrDocModified})).result, 0);
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(dir.read("Other.sty"), "mine");
        EXPECT_EQ(dir.read("Other.arr"), test::arrImage());
    }
}

TEST_F(Save, SaveAsErrorsAreRetriedOrReported)
{
    // A full disk: message 19, then the write runs again and succeeds.
    int calls = 0;
    FileFaultHook = [&calls](const QString& path) { return path.endsWith("Full.arr") && calls++ == 0 ? ENOSPC : 0; };
    dialogs.queueChoice(dir.path("Full.arr"), SaveArr);
    EXPECT_EQ(DocSaveAs(arrDoc("Song")).result, 0);
    EXPECT_EQ(texts(), std::vector<QString>{"Disk full"});
    EXPECT_EQ(boxes.shown()[0].title, "Saving Full.arr");
    EXPECT_EQ(dir.read("Full.arr"), test::arrImage());

    // Any other error: "Disk writing error"; nothing written, the document as it was.
    boxes.clear();
    FileFaultHook = [](const QString& path) { return path.endsWith("Bad.arr") ? EIO : 0; };
    dialogs.queueChoice(dir.path("Bad.arr"), SaveArr);
    const QByteArray doc = modified(arrDoc("Song"), {HdrDocModified});
    const SaveOutcome out = DocSaveAs(doc);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.doc, doc);
    EXPECT_EQ(texts(), std::vector<QString>{"Disk writing error"});
    EXPECT_FALSE(dir.exists("Bad.arr"));
}

// ---- The close save of an arrangement window ----

TEST_F(Save, TheCloseSaveWritesWhatTheWindowChangedAndSaveWritesTheBlock)
{
    // Each state is saved twice from the same files: by File > Save into "S", by the close
    // save into "C". The window read the style file found at its open (or found none); the
    // file may have changed on disk since. File > Save writes the block whenever there is one,
    // but into a file changed since only the styles that the window changed; the close deletes
    // the companion of the template block (into one changed since it brings the window's
    // changes too) and writes a block of the file's own only when the window changed its
    // styles.
    const QByteArray soloFile = test::styBlock({test::style("Solo", 100), test::style("- empty -", 1176)});
    const QByteArray funkFile = test::styBlock({test::style("Solo", 100), test::style("Funk", 100)});
    const QByteArray cutBlock = test::styBlock({test::style("- empty -", 1176), test::style("- empty -", 1176)});
    const QByteArray templFile = [&] {
        QByteArray d = arrDoc("x", 1, StyBuiltinBuf);
        return StyFileImage(d);
    }();
    const QByteArray none;
    // "Solo" cut in the window (the template's empty style in its place), "Funk" saved beside it
    // meanwhile.
    const QByteArray funkLeft = test::styBlock({test::style("- empty -", 1176, 'a'), test::style("Funk", 100)});
    // "Rock" and "Pop" put over "Solo" and the empty style in the window, "Funk" saved over the
    // empty style meanwhile: "Pop" goes beside it.
    const QByteArray popBeside =
        test::styBlock({test::style("Rock", 100), test::style("Funk", 100), test::style("Pop", 60)});
    struct Case {
        const char* what;
        int styLinked;
        QByteArray block;
        bool styModified;
        QByteArray styRead;   // the style file at the window's open (empty: none)
        QByteArray styNow;    // the style file when the save runs (empty: as read)
        QByteArray saveAfter; // the style file File > Save leaves (empty: none)
        QByteArray closeAfter; // the style file the close leaves (empty: none)
    };
    const Case cases[] = {
        // The window's only named style cut with its last arrangement: the close deletes the
        // file, so "Solo" does not come back on reopening; Save writes the emptied block.
        {"last style cut", 1, cutBlock, true, soloFile, {}, cutBlock, none},
        // ... but into a file a style was saved into since (from a style window) only the cut
        // goes: the style saved there stays.
        {"last style cut, file saved since", 1, cutBlock, true, soloFile, funkFile, funkLeft, funkLeft},
        {"template, no file", 1, StyBuiltinBuf, false, none, {}, StyBuiltinBuf, none},
        {"template, written by an earlier Save", 1, StyBuiltinBuf, false, templFile, {}, StyBuiltinBuf, none},
        // A style file of the user's that appeared after the window found none stays.
        {"template, a user's file appeared", 1, StyBuiltinBuf, false, none, soloFile, soloFile, soloFile},
        {"own block, unchanged", 2, UserBlock, false, "as read", {}, UserBlock, "as read"},
        // A style window saved into the file since: the window's unchanged copy goes nowhere.
        {"own block, unchanged, file saved since", 2, UserBlock, false, soloFile, funkFile, funkFile, funkFile},
        {"own block, changed", 2, UserBlock, true, "as read", {}, UserBlock, UserBlock},
        // The user changed styles in this window too: they go into the file beside the one
        // saved there.
        {"own block, changed, file saved since", 2, UserBlock, true, soloFile, funkFile, popBeside, popBeside},
        {"no block", 0, {}, false, none, {}, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int closing = 0; closing < 2; ++closing) {
            const QString name = closing ? QStringLiteral("C") : QStringLiteral("S");
            QFile::remove(dir.path(name + ".sty"));
            if (!c.styRead.isEmpty())
                dir.write(name + ".sty", c.styRead);
            DocFileState seen;
            seen.styContent = FileContentOf(dir.path(name + ".sty"));
            seen.styBlock = c.styRead;
            if (!c.styNow.isEmpty()) {
                QFile::remove(dir.path(name + ".sty"));
                dir.write(name + ".sty", c.styNow);
            }
            QByteArray doc = modified(arrDoc(name, c.styLinked, c.block), {HdrDocModified});
            DocSetByte(doc, HdrStyModified, c.styModified ? 1 : 0);
            const SaveOutcome out = closing ? ArrSaveOnClose(doc, seen) : DocSave(doc, seen);
            const QByteArray& after = closing ? c.closeAfter : c.saveAfter;
            EXPECT_EQ(out.result, 0);
            EXPECT_EQ(DocByte(out.doc, HdrDocModified), 0);
            EXPECT_EQ(dir.read(name + ".arr"), test::arrImage());
            EXPECT_EQ(dir.exists(name + ".sty"), !after.isEmpty()) << name.toStdString();
            EXPECT_EQ(dir.read(name + ".sty").left(after.size()), after) << name.toStdString();
            // What a save wrote or deleted is what the window has seen from now on.
            if (dir.read(name + ".sty") != (c.styNow.isEmpty() ? c.styRead : c.styNow)) {
                EXPECT_EQ(out.files.styContent, FileContentOf(dir.path(name + ".sty")));
            }
        }
    }
    EXPECT_TRUE(boxes.shown().empty());

    // A write error: message 29, the .arr as it was.
    dir.write("E.arr", "old");
    FileFaultHook = [](const QString& path) { return path.endsWith("E.arr") ? EIO : 0; };
    const QByteArray doc = modified(arrDoc("E"), {HdrDocModified});
    const SaveOutcome out = ArrSaveOnClose(doc);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.doc, doc);
    EXPECT_EQ(dir.read("E.arr"), "old");
    EXPECT_EQ(texts(), std::vector<QString>{"Disk writing error"});
}

TEST_F(Save, IntoACompanionChangedSinceGoOnlyTheStylesTheWindowChanged)
{
    // The window read Song.sty (`read`) and changed its styles (`block`): row 0 plays user
    // style `plays`, row 1 user style `alsoPlays` (-1: none). The file changed on disk since
    // (`now`; empty: gone). File > Save and the close bring only the window's changes into the
    // file as it is now; the window then holds the file's block, and row 0 plays the entry
    // of the file that holds its style.
    const auto st = [](const QByteArray& name, int len = 100, char fill = 'x') { return test::style(name, len, fill); };
    const QByteArray empty = st("- empty -", 1176);
    const QByteArray cut = st("- empty -", 1176, 'a'); // the template's empty style
    const QByteArray solo = st("Solo"), disco = st("Disco", 60), funk = st("Funk", 80), jazz = st("Jazz");
    std::vector<QByteArray> full = {solo, funk};
    for (int k = 2; k < 16; ++k)
        full.push_back(st("Style" + QByteArray::number(k), 20));
    // Its only free entry (7) lies in a group with no room for "Disco".
    std::vector<QByteArray> noRoom = {solo, funk, st("Two"), st("Three")};
    for (int k = 4; k < 7; ++k)
        noRoom.push_back(st("Big" + QByteArray::number(k), 21816));
    using Block = std::vector<QByteArray>;
    struct Case {
        const char* what;
        Block read, block;
        int plays, alsoPlays;
        QByteArray now;    // "damaged": a file no style reader takes; "emptied": an empty file
        QByteArray after;  // the file after the save; empty: refused (as `now`)
        int playsAfter;
        QString refusal = ErrMsgText(4, "Song.sty");
    };
    const QByteArray none;
    const Case cases[] = {
        {"another entry saved since", {solo, empty, empty}, {solo, disco, empty}, 1, -1,
         test::styBlock({solo, empty, funk}), test::styBlock({solo, disco, funk}), 1},
        {"the same entry saved since: beside it", {solo, empty}, {solo, disco}, 1, -1,
         test::styBlock({solo, funk}), test::styBlock({solo, funk, disco}), 2},
        {"the same entry saved since, the style there by name", {solo, empty}, {solo, disco}, 1, -1,
         test::styBlock({solo, funk, st("Disco", 40, 'y')}), test::styBlock({solo, funk, st("Disco", 40, 'y')}), 2},
        {"a free entry an arrangement plays is passed over", {solo, empty, empty}, {solo, disco, empty}, 1, 2,
         test::styBlock({solo, funk, empty}), test::styBlock({solo, funk, empty, disco}), 3},
        {"emptied in the window, filled since: the style saved stays", {solo, jazz}, {solo, cut}, 0, -1,
         test::styBlock({solo, funk}), test::styBlock({solo, funk}), 0},
        {"emptied in the window, untouched since", {solo, jazz}, {solo, cut}, 0, -1,
         test::styBlock({solo, jazz, funk}), test::styBlock({solo, cut, funk}), 0},
        // A style file with fewer styles copied in: row 1 plays entry 4, gone now. The style
        // pasted into entry 5 lands there, behind an empty style, not in entry 4.
        {"a style behind an entry gone since lands in its own entry", {solo, jazz, funk, st("Beat"), st("Swing")},
         {solo, jazz, funk, st("Beat"), st("Swing"), disco}, 5, 4, test::styBlock({solo, jazz, funk, st("Beat")}),
         test::styBlock({solo, jazz, funk, st("Beat"), cut, disco}), 5},
        // Paste would have taken the style of the same name in the file: so does the merge.
        {"a style of the same name saved since into another entry", {solo, empty, empty}, {solo, disco, empty}, 1, -1,
         test::styBlock({solo, empty, st("Disco", 40, 'y')}), test::styBlock({solo, empty, st("Disco", 40, 'y')}), 2},
        // "Funk" took the window's entry, and no entry is left for "Disco" beside it: neither
        // style is given up for the other, the save is refused as a paste into the file is.
        {"no free entry left: refused", {solo, empty}, {solo, disco}, 1, -1, test::styBlock(full), none, 1,
         ErrMsgText(3, {})},
        {"no free entry with room left: refused", {solo, empty}, {solo, disco}, 1, -1, test::styBlock(noRoom), none,
         1, ErrMsgText(36, {})},
        {"the style file gone since: the window's block", {solo, empty}, {solo, disco}, 1, -1,
         none, test::styBlock({solo, disco}), 1},
        // An empty file holds nothing to lose; the style reader takes it for none.
        {"the style file emptied since: the window's block", {solo, empty}, {solo, disco}, 1, -1,
         "emptied", test::styBlock({solo, disco}), 1},
        {"a file no reader takes now: refused", {solo, empty}, {solo, disco}, 1, -1, "damaged", none, 1},
        {"a file no reader takes now, styles only emptied", {solo, jazz}, {solo, cut}, 0, -1, "damaged", "damaged", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool closing : {false, true}) {
            SCOPED_TRACE(closing ? "close" : "File > Save");
            boxes.clear();
            dir.write("Song.arr", "old");
            QFile::remove(dir.path("Song.sty"));
            const QString sty = dir.write("Song.sty", test::styBlock(c.read));
            DocFileState seen;
            seen.styContent = FileContentOf(sty);
            seen.styBlock = test::styBlock(c.read);
            QFile::remove(sty);
            if (!c.now.isEmpty())
                dir.write("Song.sty", c.now == "emptied" ? QByteArray() : c.now);
            QByteArray doc = modified(arrDoc("Song", 2, test::styBlock(c.block)), {HdrDocModified, HdrStyModified});
            for (const auto& [row, entry] : {std::pair{0, c.plays}, std::pair{1, c.alsoPlays}}) {
                ArrRecord r;
                r.setName("Row" + QByteArray::number(row));
                r.setStyleBank(entry >= 0 ? 1 : 0);
                r.setStyleNumber(std::max(entry, 0));
                ArrRecordStore(doc, row, r, DocBodyPos);
            }

            const SaveOutcome out = closing ? ArrSaveOnClose(doc, seen) : DocSave(doc, seen);
            if (c.after.isEmpty()) {
                EXPECT_EQ(out.result, 1);
                EXPECT_EQ(out.doc, doc);
                EXPECT_EQ(dir.read("Song.arr"), "old");
                EXPECT_EQ(dir.read("Song.sty"), c.now);
                EXPECT_EQ(texts(), std::vector<QString>{c.refusal});
                continue;
            }
            EXPECT_EQ(out.result, 0);
            EXPECT_TRUE(boxes.shown().empty());
            EXPECT_EQ(dir.read("Song.sty"), c.after);
            EXPECT_EQ(ArrRecordOf(dir.read("Song.arr"), 0).userStyle(), c.playsAfter);
            EXPECT_EQ(ArrRecordOf(out.doc, 0, DocBodyPos).userStyle(), c.playsAfter);
            EXPECT_EQ(ArrRecordOf(out.doc, 1, DocBodyPos).userStyle(), c.alsoPlays);
            if (c.now != "damaged") {
                EXPECT_EQ(StyDocBlock(out.doc), c.after);
                EXPECT_EQ(DocByte(out.doc, HdrStyModified), 0);
                EXPECT_EQ(out.files.styContent, FileContentOf(sty));
                EXPECT_EQ(out.styMoved.empty(), c.playsAfter == c.plays);
            }
        }
    }
}

TEST_F(Save, AStyleWindowsSaveBringsOnlyItsChangesIntoAFileChangedSince)
{
    // A style window read Set.sty (`read`) and changed it (`block`); the file changed on disk
    // since (`now`; empty: gone), as another window's save or a file copied in changes it.
    // Set.arr beside it plays entries 0 and 2. File > Save and Save As onto the window's own
    // name bring only the window's changes into the file as it is now: a style another save
    // put into an entry the window changed too stays there, and the window's goes beside it,
    // into a free entry Set.arr does not play; the user is told. The window then holds what
    // the file holds.
    const auto st = [](const QByteArray& name, int len = 100, char fill = 'x') { return test::style(name, len, fill); };
    const QByteArray empty = st("- empty -", 1176);
    const QByteArray cut = st("- empty -", 1176, 'a'); // the template's empty style
    const QByteArray solo = st("Solo"), soul = st("Soul", 60), funk = st("Funk", 80), jazz = st("Jazz"), beat = st("Beat");
    std::vector<QByteArray> full = {solo, soul};
    for (int k = 2; k < 16; ++k)
        full.push_back(st("Style" + QByteArray::number(k), 20));
    using Block = std::vector<QByteArray>;
    // As the instrument writes a style file: every entry, empty styles after the last one.
    const auto sixteen = [&](Block styles) {
        while (styles.size() < 16)
            styles.push_back(empty);
        return styles;
    };
    struct Case {
        const char* what;
        Block read, block;
        QByteArray now;    // "damaged": a file no style reader takes
        QByteArray after;  // the file after the save; empty: refused (as `now`)
        std::vector<QString> messages;
    };
    const auto beside = [](const QString& lines) { return ErrMsgText(42, lines); };
    const auto kept = [](const QString& lines) { return ErrMsgText(43, lines); };
    const Case cases[] = {
        {"unchanged since: the window's block", {solo, empty, empty, empty}, {solo, funk, empty, empty},
         test::styBlock({solo, empty, empty, empty}), test::styBlock({solo, funk, empty, empty}), {}},
        // The writer drops the groups after the last named style: the window holds the file.
        {"unchanged since: the window's block as written", sixteen({solo, empty, empty, empty, jazz}),
         sixteen({solo, funk, empty, empty, cut}), test::styBlock(sixteen({solo, empty, empty, empty, jazz})),
         test::styBlock({solo, funk, empty, empty}), {}},
        {"another entry saved since", {solo, empty, empty, empty}, {solo, funk, empty, empty},
         test::styBlock({solo, empty, soul, empty}), test::styBlock({solo, funk, soul, empty}), {}},
        // Entry 1 holds "Soul" now; entry 2 is free but played: "Funk" goes to entry 3.
        {"the same entry saved since: beside it", {solo, empty, empty, empty}, {solo, funk, empty, empty},
         test::styBlock({solo, soul, empty, empty}), test::styBlock({solo, soul, empty, funk}), {beside("12 Funk -> 14")}},
        {"the same entry saved since, the free entry beside it played: into an absent one", {solo, empty, empty, empty},
         {solo, funk, empty, empty}, test::styBlock({solo, soul, empty}), test::styBlock({solo, soul, empty, funk}),
         {beside("12 Funk -> 14")}},
        {"the same style saved since into another entry: not twice", {solo, empty, empty, empty},
         {solo, funk, empty, empty}, test::styBlock({solo, soul, empty, funk}), test::styBlock({solo, soul, empty, funk}),
         {beside("12 Funk -> 14")}},
        {"emptied in the window, filled since: the style saved stays", {solo, jazz, empty, empty},
         {solo, cut, empty, empty}, test::styBlock({solo, soul, empty, empty}), test::styBlock({solo, soul, empty, empty}),
         {kept("12 Soul")}},
        {"emptied in the window, untouched since", {solo, jazz, beat, empty}, {solo, cut, beat, empty},
         test::styBlock({solo, jazz, beat, soul}), test::styBlock({solo, cut, beat, soul}), {}},
        {"no free entry left: refused", {solo, empty}, {solo, funk}, test::styBlock(full), {}, {ErrMsgText(3, {})}},
        {"the style file gone since: the window's block", {solo, empty}, {solo, funk}, {}, test::styBlock({solo, funk}), {}},
        {"a file no reader takes now: refused", {solo, empty}, {solo, funk}, "damaged", {}, {ErrMsgText(4, "Set.sty")}},
    };
    QByteArray arr = test::arrImage();
    for (int n = 0; n < ArrRecordCount; ++n)
        ArrRecordStore(arr, n, ArrRecord{});
    for (const auto& [row, entry] : {std::pair{0, 0}, std::pair{1, 2}}) {
        ArrRecord r;
        r.setName("Row" + QByteArray::number(row));
        r.setStyleBank(1);
        r.setStyleNumber(entry);
        ArrRecordStore(arr, row, r);
    }
    dir.write("Set.arr", arr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool saveAs : {false, true}) {
            SCOPED_TRACE(saveAs ? "Save As onto its own name" : "File > Save");
            boxes.clear();
            QFile::remove(dir.path("Set.sty"));
            const QByteArray read = test::styBlock(c.read);
            DocFileState seen;
            seen.styContent = FileContentOf(dir.write("Set.sty", read));
            seen.styBlock = read;
            QFile::remove(dir.path("Set.sty"));
            if (!c.now.isEmpty())
                dir.write("Set.sty", c.now);
            const QByteArray block = test::styBlock(c.block);
            const QByteArray doc = modified(WinDocStyFile(WinStyFile, block, stem("Set"), 1, false), {HdrStyModified});

            if (saveAs)
                dialogs.queueChoice(dir.path("Set.sty"), SaveSty);
            const SaveOutcome out = saveAs ? DocSaveAs(doc, seen) : DocSave(doc, seen);
            EXPECT_EQ(texts(), c.messages);
            if (c.after.isEmpty()) {
                EXPECT_EQ(out.result, 1);
                EXPECT_EQ(out.doc, doc);
                EXPECT_EQ(dir.read("Set.sty"), c.now);
                continue;
            }
            EXPECT_EQ(out.result, 0);
            EXPECT_EQ(dir.read("Set.sty"), c.after);
            EXPECT_EQ(StyDocBlock(out.doc), c.after);
            EXPECT_EQ(DocByte(out.doc, HdrStyModified), 0);
            EXPECT_EQ(out.files.styContent, FileContentOf(dir.path("Set.sty")));
            EXPECT_EQ(out.files.styBlock, c.after);
            EXPECT_EQ(out.styFile, dir.path("Set.sty"));
        }
    }
}

TEST_F(Save, TheCloseJudgesTheCompanionByItsBytesNotItsFileNumberOrTimes)
{
    // The window's last named style was cut with its last arrangement: the close deletes the
    // style file it read, unless that changed on disk since. On FAT media (USB sticks) a file
    // gets another number when the system reads it back and its times are rounded to two
    // seconds: neither is a change, and the cut style must not come back. Other bytes are a
    // change, even with the length and the times as before.
    const QByteArray soloFile = test::styBlock({test::style("Solo", 100), test::style("- empty -", 1176)});
    const QByteArray soulFile = test::styBlock({test::style("Soul", 100), test::style("- empty -", 1176)});
    ASSERT_EQ(soloFile.size(), soulFile.size());
    const auto setTimes = [](const QString& path, struct timespec modified) {
        const struct timespec times[2] = {modified, modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    struct Case {
        const char* what;
        std::function<void(const QString&, const struct stat&)> since;
        bool deleted;
    };
    const Case cases[] = {
        {"untouched", [](const QString&, const struct stat&) {}, true},
        {"the same bytes as another file", [&](const QString& path, const struct stat&) {
             ASSERT_EQ(SafeWriteBytes(path, soloFile), 0);
         }, true},
        {"its times moved by two seconds", [&](const QString& path, const struct stat& read) {
             setTimes(path, {read.st_mtim.tv_sec + 2, 0});
         }, true},
        {"other bytes, the length and times as read", [&](const QString& path, const struct stat& read) {
             QFile inPlace(path);
             ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
             inPlace.write(soulFile);
             inPlace.close();
             setTimes(path, read.st_mtim);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sty = dir.write("Song.sty", soloFile);
        DocFileState seen;
        seen.styContent = FileContentOf(sty);
        struct stat read {};
        ASSERT_EQ(::stat(QFile::encodeName(sty).constData(), &read), 0);
        c.since(sty, read);
        const QByteArray cut = modified(arrDoc("Song", 1, StyBuiltinBuf), {HdrDocModified, HdrStyModified});
        const SaveOutcome out = ArrSaveOnClose(cut, seen);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(dir.exists("Song.sty"), !c.deleted);
        QFile::remove(sty);
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Save, AReadOnlyCompanionStopsOnlyTheSavesThatWriteIt)
{
    // A write-protected style file of the window's own, as the window read it. A save that
    // would write what it holds already writes nothing there, so the flag stops neither File >
    // Save nor the close: only the .arr is written. A save that must change it (styles changed
    // in the window) is refused before anything is written, told once, and the window stays
    // modified.
    std::vector<QByteArray> sixteen = {test::style("Rock", 100), test::style("Pop", 60)};
    while (sixteen.size() < 16)
        sixteen.push_back(test::style("- empty -", 1176));
    // As the instrument writes a style file: every group, empty ones after the last style.
    const QByteArray instrumentFile = test::styBlock(sixteen);
    const QByteArray changedBlock = test::styBlock({test::style("Rock", 100), test::style("Soul", 80)});
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray block;
        bool styModified;
        bool refused;
    };
    const Case cases[] = {
        {"only arrangements changed", UserBlock, UserBlock, false, false},
        {"only arrangements changed, a file of the instrument's", instrumentFile, instrumentFile, false, false},
        // Styles changed in the window and back: the file holds them already.
        {"the file holds the window's styles", UserBlock, UserBlock, true, false},
        {"styles changed in the window", UserBlock, changedBlock, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.path("Song.sty"));
        const QString sty = dir.write("Song.sty", c.file);
        QFile::setPermissions(sty, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        DocFileState seen;
        seen.styContent = FileContentOf(sty);
        seen.styBlock = c.file;
        QByteArray doc = modified(arrDoc("Song", 2, c.block), {HdrDocModified});
        DocSetByte(doc, HdrStyModified, c.styModified ? 1 : 0);
        for (const bool closing : {false, true}) {
            SCOPED_TRACE(closing ? "close" : "File > Save");
            boxes.clear();
            dir.write("Song.arr", "old");
            const SaveOutcome out = closing ? ArrSaveOnClose(doc, seen) : DocSave(doc, seen);
            EXPECT_EQ(out.result, c.refused ? 1 : 0);
            EXPECT_EQ(dir.read("Song.sty"), c.file);
            if (c.refused) {
                EXPECT_EQ(out.doc, doc);
                EXPECT_EQ(dir.read("Song.arr"), "old");
                EXPECT_EQ(texts(), std::vector<QString>{"Read only file"});
            } else {
                EXPECT_EQ(DocByte(out.doc, HdrDocModified) + DocByte(out.doc, HdrStyModified), 0);
                EXPECT_EQ(dir.read("Song.arr"), test::arrImage());
                EXPECT_TRUE(boxes.shown().empty());
            }
        }
    }
}
