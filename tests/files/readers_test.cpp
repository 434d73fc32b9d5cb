/*
 * Runs each file reader over one shared table of intact, missing and damaged files, then checks
 * rules that belong to single readers: message titles, a refused I30 arrangement, read-only files,
 * backing sequence limits, the database's silence at startup and style file sizes and the
 * template. A Reader row ties a file name and a maker of a good image to a call, the global buffer
 * that call fills and the return codes it uses. A Case builds a file from any Reader and predicts
 * an outcome class. RecordingMessageBoxes catches every message box, so tests count them and read
 * their title and text.
 */
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "fixtures.h"
#include "support/recordingmessageboxes.h"

#include <QFile>
#include <functional>
#include <optional>

using namespace v40;
using v40::test::RecordingMessageBoxes;
using v40::test::TempFolder;

namespace {

// One reader under test: how to make a good file, how to call it and what it answers.
struct Reader {
    // Label for SCOPED_TRACE, so a failure names the reader row.
    const char* name;
    // Written into a fresh temporary folder; the exact names "d40Sty" and "d40DBArr" pick the
    // template and database paths.
    QString fileName;
    std::function<QByteArray()> good;
    // Called with the full path; the database row wraps its argument-free reader to fit this
    // shape.
    std::function<int(const QString&)> read;
    // Global buffer the reader fills; the test presets it to a marker to see whether a refused
    // read touched it.
    QByteArray* buffer;
    // The reader's own codes for each outcome, which differ between readers: ArrFileRead answers
    // 0/2/3, the style and sequence readers 0/1/2, the database 0/2/1.
    int ok, bad, missing;
    int badMsg; // ErrMsg code of a bad file
    // Builds a file one step below the accepted size, and longFile one step above, from a good
    // image.
    std::function<QByteArray(const QByteArray&)> shortFile;
    std::function<QByteArray(const QByteArray&)> longFile;
    // True only for the two style rows, which accept a file one byte longer than the good one.
    bool longAccepted;
    bool flag00Accepted;
};

// Default short and long makers for fixed-size formats: drop the last byte, or append one byte of
// 11h.
QByteArray chopOne(const QByteArray& b) { return b.chopped(1); }
QByteArray addOne(const QByteArray& b) { return b + QByteArray(1, '\x11'); }

// The three program rows share PrgFileRead's codes and error 32; the sequence row measures against
// BsqMinSize and BsqMaxSize instead of the good image, padding with zeros to one byte past the
// maximum.
std::vector<Reader> allReaders()
{
    return {
        {"ArrFileRead", "a.arr", test::arrImage, ArrFileRead, &ArrFileBuf, 0, 2, 3, 4, chopOne, addOne, false, true},
        {"PrgFileRead", "p.prg", [] { return test::prgImage(); }, PrgFileRead, &PrgFileData, 0, 2, 3, 32, chopOne, addOne,
         false, true},
        {"PrgFileRead .pgg", "p.pgg", [] { return test::prgImage(true); }, PrgFileRead, &PrgFileData, 0, 2, 3, 32, chopOne,
         addOne, false, true},
        {"PrgFileOpenByName", "p.prg", [] { return test::prgImage(); }, PrgFileOpenByName, &PrgFileData, 0, 2, 3, 32,
         chopOne, addOne, false, true},
        {"GblFileRead", "g.gbl", test::gblImage, GblFileRead, &GblFileBuf, 0, 2, 3, 4, chopOne, addOne, false, false},
        {"StyFileRead", "s.sty", [] { return test::styBlock({test::style("One", 300), test::style("Two", 41)}); },
         StyFileRead, &StyData, 0, 1, 2, 4, chopOne, addOne, true, false},
        {"StyFileRead template", "d40Sty", test::templateImage, StyFileRead, &StyBuiltinBuf, 0, 1, 2, 4, chopOne, addOne,
         true, true},
        {"BsqFileRead", "b.bsq", [] { return test::bsqImage(); }, BsqFileRead, &BsqData, 0, 1, 2, 4,
         [](const QByteArray& b) { return b.left(BsqMinSize - 1); },
         [](const QByteArray& b) { return b + QByteArray(BsqMaxSize + 1 - b.size(), '\0'); }, false, true},
        {"DBArrFileRead", "d40DBArr", test::dbImage,
         [](const QString& path) {
             // DBArrFileRead takes no path, so the global DBArrPath must be set before each call.
             DBArrPath = path;
             return DBArrFileRead();
         },
         &DBArrBuf, 0, 2, 1, 7, chopOne, addOne, false, false},
    };
}

// A file damage recipe plus the outcome class it should cause for a given reader.
struct Case {
    const char* name;
    // The file to write; nullopt: no file at all.
    std::function<std::optional<QByteArray>(const Reader&)> file;
    // The answer expected: 0 ok, 1 bad, 2 missing.
    std::function<int(const Reader&)> outcome;
};

// Outcome classes, not return codes; each is mapped to the reader's ok, bad or missing code.
constexpr int Ok = 0, Bad = 1, Missing = 2;

// Takes the image by value, so the good image passed in is left unchanged.
QByteArray withByte(QByteArray b, int offset, char value)
{
    b[offset] = value;
    return b;
}

} // namespace

// Every reader meets every case, 9 × 10 runs, each in its own folder so no file is left over from
// the case before.
TEST(Readers, TableOfCasesOverEveryReader)
{
    // An empty file counts as missing, like an absent one. The capitals case writes a lowercase
    // 'o' at byte 1, so a tag compared without regard to case would wrongly pass.
    const Case cases[] = {
        {"missing", [](const Reader&) { return std::optional<QByteArray>(); }, [](const Reader&) { return Missing; }},
        {"empty", [](const Reader&) { return std::optional<QByteArray>(QByteArray()); },
         [](const Reader&) { return Missing; }},
        {"good", [](const Reader& r) { return std::optional<QByteArray>(r.good()); }, [](const Reader&) { return Ok; }},
        {"one byte short", [](const Reader& r) { return std::optional<QByteArray>(r.shortFile(r.good())); },
         [](const Reader&) { return Bad; }},
        {"one byte long", [](const Reader& r) { return std::optional<QByteArray>(r.longFile(r.good())); },
         [](const Reader& r) { return r.longAccepted ? Ok : Bad; }},
        {"wrong tag", [](const Reader& r) { return std::optional<QByteArray>(withByte(r.good(), 0, 'X')); },
         [](const Reader&) { return Bad; }},
        {"tag in capitals differs", [](const Reader& r) { return std::optional<QByteArray>(withByte(r.good(), 1, 'o')); },
         [](const Reader&) { return Bad; }},
        {"wrong model",
         [](const Reader& r) { return std::optional<QByteArray>(withByte(r.good(), MagicModelOffset, 0x49)); },
         [](const Reader&) { return Bad; }},
        {"wrong kind", [](const Reader& r) { return std::optional<QByteArray>(withByte(r.good(), MagicKindOffset, 0x02)); },
         [](const Reader&) { return Bad; }},
        {"flag 00", [](const Reader& r) { return std::optional<QByteArray>(withByte(r.good(), MagicFlagOffset, 0)); },
         [](const Reader& r) { return r.flag00Accepted ? Ok : Bad; }},
    };
    RecordingMessageBoxes boxes;
    // Outside startup the database reader shows its boxes, which the Bad branch counts.
    StartupBusy = false;
    for (const Reader& reader : allReaders()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(reader.name) + ": " + c.name);
            TempFolder dir;
            const QString path = dir.path(reader.fileName);
            const std::optional<QByteArray> file = c.file(reader);
            if (file)
                dir.write(reader.fileName, *file);
            // Marker value no reader would load, to tell a written buffer from an untouched one.
            const QByteArray before = QByteArrayLiteral("untouched");
            *reader.buffer = before;
            boxes.clear();

            const int expected = c.outcome(reader);
            const int got = reader.read(path);
            if (expected == Ok) {
                EXPECT_EQ(got, reader.ok);
                EXPECT_TRUE(boxes.shown().empty());
                // The style buffers are skipped: the template's names are rewritten and bytes past
                // StyReadMax are zeroed, so they need not match the file.
                if (reader.buffer != &StyBuiltinBuf && reader.buffer != &StyData) {
                    EXPECT_EQ(*reader.buffer, file->left(reader.buffer->size()));
                }
                EXPECT_FALSE(reader.buffer->isEmpty());
            } else if (expected == Bad) {
                EXPECT_EQ(got, reader.bad);
                // ASSERT, so the index below is never read from an empty list.
                ASSERT_EQ(boxes.shown().size(), 1u);
                EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(reader.badMsg, {}));
                EXPECT_EQ(*reader.buffer, before) << "a refused file leaves the buffer alone";
            } else {
                EXPECT_EQ(got, reader.missing);
                // Only the database uses 1 as its missing code, and it is the one reader that
                // reports a missing file.
                EXPECT_EQ(boxes.shown().size(), reader.missing == 1 ? 1u : 0u); // the database says so
                // Nothing is created, an empty file stays where it was.
                EXPECT_EQ(dir.exists(reader.fileName), file.has_value());
            }
            // The file is closed again: it can be removed and written at once.
            if (file) {
                EXPECT_TRUE(QFile::remove(path));
            }
        }
    }
}

// Language 2 gives the English texts; it is set back to 1 before any ASSERT, so a failure cannot
// leave it for later tests.
TEST(Readers, TitlesNameTheFile)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    SetLanguage(2);
    ArrFileRead(dir.write("song.arr", test::arrImage().left(100)));
    SetLanguage(1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Opening song.arr");
    EXPECT_EQ(boxes.shown()[0].text, "Error reading ");
}

// Tag, kind and file code are right; only the model is I30, and that alone gives error 4.
TEST(Readers, AnI30ArrangementIsRefused)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    QByteArray i30 = test::imageWith(FileMagic("KORG", ModelI30, 0x05, FileCodeArr), ArrFileSize);
    EXPECT_EQ(ArrFileRead(dir.write("old.arr", i30)), ReadBadFile);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(4, {}));
}

// The owner may only read the file, so the reader must not ask to open it for writing.
TEST(Readers, ReadOnlyFilesAreRead)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    const QString path = dir.write("ro.gbl", test::gblImage());
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_EQ(GblFileRead(path), ReadOk);
    EXPECT_EQ(GblFileBuf, test::gblImage());
    EXPECT_TRUE(boxes.shown().empty());
}

// A version byte of 07h is accepted and stored as zero; every byte from offset 6 on is kept as
// read.
TEST(Readers, BackingSequenceVersionIsNotComparedAndBecomesZero)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    QByteArray file = test::bsqImage(64401);
    file[MagicVersionOffset] = 0x07;
    EXPECT_EQ(BsqFileRead(dir.write("v.bsq", file)), StyBsqReadOk);
    ASSERT_EQ(BsqData.size(), 64401);
    EXPECT_EQ(BsqData[MagicVersionOffset], '\0');
    EXPECT_EQ(BsqData.mid(6), file.mid(6));
    // The largest file kept whole, and one of 95000 bytes refused instead of cut.
    EXPECT_EQ(BsqFileRead(dir.write("max.bsq", test::bsqImage(BsqMaxSize))), StyBsqReadOk);
    EXPECT_EQ(BsqData.size(), BsqMaxSize);
    // A file over BsqMaxSize is refused whole, not cut, and BsqData keeps the previous file's
    // size.
    EXPECT_EQ(BsqFileRead(dir.write("big.bsq", test::bsqImage(95000))), StyBsqReadFailed);
    EXPECT_EQ(BsqData.size(), BsqMaxSize);
}

// With StartupBusy set the reader shows nothing: missing gives DBArrReadMissing and creates no
// file, a tag in capitals or a file cut to 27000 bytes gives DBArrReadBad.
TEST(Readers, DatabaseAtStartShowsNothingAndWrongMagicCountsAsNone)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    DBArrPath = dir.path("d40DBArr");
    StartupBusy = true;
    EXPECT_EQ(DBArrFileRead(), DBArrReadMissing);
    EXPECT_FALSE(dir.exists("d40DBArr"));
    QByteArray capitals = test::dbImage();
    capitals.replace(0, 8, "D40DBARR");
    dir.write("d40DBArr", capitals);
    EXPECT_EQ(DBArrFileRead(), DBArrReadBad);
    dir.write("d40DBArr", test::dbImage().left(27000));
    EXPECT_EQ(DBArrFileRead(), DBArrReadBad);
    dir.write("d40DBArr", test::dbImage());
    EXPECT_EQ(DBArrFileRead(), DBArrReadOk);
    StartupBusy = false;
    EXPECT_TRUE(boxes.shown().empty());

    // Outside the start the reader tells the user, titled "Edit d40DBArr".
    dir.write("d40DBArr", capitals);
    EXPECT_EQ(DBArrFileRead(), DBArrReadBad);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Edit d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(7, {}));
}

// For each size the image keeps the file's length; kept is the smaller of the size and StyReadMax,
// so only a 300000 byte file has a tail that reads as zeros though the file holds 5Ah there.
TEST(Readers, StyleFileSizesAndTheTemplate)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    // A file of exactly 32200 bytes, of 32201 and of 300000: the image keeps the length,
    // bytes from 289800 on stay zero.
    for (const int size : {32200, 32201, 300000}) {
        QByteArray file = test::styBlock({test::style("Big", 30000, 'b')});
        file += QByteArray(size - file.size(), '\x5A');
        ASSERT_EQ(StyFileRead(dir.write("big.sty", file)), StyBsqReadOk) << size;
        ASSERT_EQ(StyData.size(), size);
        const int kept = std::min(size, StyReadMax);
        EXPECT_EQ(StyData.left(kept), file.left(kept));
        EXPECT_EQ(StyData.mid(kept), QByteArray(size - kept, '\0'));
    }
    // The name is kept without ".sty" and the folder separately.
    EXPECT_EQ(StyFileName, "big");
    EXPECT_EQ(StyFileDir, dir.folder());

    // The template: the names of its four styles become "- empty -"; StyData takes a copy.
    EXPECT_EQ(StyFileRead(dir.write("d40Sty", test::templateImage())), StyBsqReadOk);
    // Only the exact name "d40Sty" fills StyBuiltinBuf; StyData then equals it.
    EXPECT_EQ(StyBuiltinBuf, test::emptyTemplate());
    EXPECT_EQ(StyData, StyBuiltinBuf);
    // The same name in capitals is an ordinary style file: names are not rewritten.
    StyBuiltinBuf.clear();
    EXPECT_EQ(StyFileRead(dir.write("D40STY", test::templateImage())), StyBsqReadOk);
    EXPECT_EQ(StyData, test::templateImage());
    EXPECT_TRUE(StyBuiltinBuf.isEmpty());

    // Refused: shorter than the header, and a table that promises more than the file has.
    EXPECT_EQ(StyFileRead(dir.write("h.sty", test::styBlock({}).left(223))), StyBsqReadFailed);
    EXPECT_EQ(StyFileRead(dir.write("t.sty", test::styBlock({test::style("A", 500)}).left(600))), StyBsqReadFailed);
    EXPECT_EQ(StyFileRead(dir.write("d40Sty", test::templateImage().left(4000))), StyBsqReadFailed);
    // One box for each of the three refused files.
    EXPECT_EQ(boxes.shown().size(), 3u);
}
