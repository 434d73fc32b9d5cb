/*
 * Builds and reads the byte-string documents that child windows keep, where position 1 is the
 * string's first byte. Most builders start from DocFrame, a zeroed header with the kind in its
 * first byte followed by the path field. They then append the kind's body and only afterwards set
 * header bytes with DocSetByte. Cell access goes from a kind through ListCellAreaOf and
 * ListCellPos, so a kind without cells, or a row out of range, reads an empty cell and writes
 * nothing. WinCaptionMake reads a finished document back to build the caption from its kind, path,
 * number, channel and flags.
 */
#include "files/windoc.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/prgrecord.h"
#include "files/stylefile.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

// Numbers of language texts passed to LangText for captions and the new program window's title.
constexpr int TextNewFileArr = 80;
constexpr int TextUntitled = 81;
constexpr int TextNewFileProgram = 88;
constexpr int TextNewStyle = 121;
constexpr int TextReadOnly = 122;

// Exactly `len` bytes of `src`: cut, or filled with `fill`.
QByteArray Fit(const QByteArray& src, int len, char fill = '\0')
{
    return bytes::padRight(src, len, fill);
}

// Header of zero bytes with the kind, then the path field: the path or title blank padded
// to 238 bytes and 12 blanks.
QByteArray DocFrame(int kind, const QByteArray& pathOrTitle)
{
    // doc[0] is position 1 (HdrWinKind), which DocKind reads back.
    QByteArray doc(WinDocHeaderLen, '\0');
    doc[0] = static_cast<char>(kind);
    // Blanks first, so the 12 bytes after DocPath stay blanks once DocSetPath writes the path over
    // the front of the field.
    doc += QByteArray(DocPathFieldLen, ' ');
    DocSetPath(doc, pathOrTitle);
    return doc;
}

QByteArray UntitledTitle(int winNo)
{
    // Window 3 gives "Untitled (3)".
    return QByteArrayLiteral("Untitled (") + QByteArray::number(winNo) + ')';
}

char Flag(bool on)
{
    return on ? '\1' : '\0';
}

} // namespace

bool IsToolKind(int kind)
{
    // Kinds 11 to 13, 15, 16, 28, 29 and 32 to 35; the global window (14) and every file or list
    // kind give false.
    switch (kind) {
    case WinFindID:
    case WinEditDBArr:
    case WinEditArr:
    case WinKbd:
    case WinMsgMon:
    case WinGuide:
    case WinAbout:
    case WinEditPrg:
    case WinNotebook:
    case WinMultisample:
    case WinEditPerf:
        return true;
    default:
        return false;
    }
}

ListCellArea ListCellAreaOf(int kind)
{
    // Arrangement files, new arrangements and banks keep their cells right after the 10528-byte
    // image (271 + 10528 = 10799); program files keep theirs after the 30480-byte image (271 +
    // 30480 = 30751).
    switch (kind) {
    case WinArrA:
    case WinArrB:
    case WinArrFile:
    case WinArrNew:
        return {ArrDocListPos, ListRowsPerFile};
    case WinPrgFile:
    case WinPrgNew:
        return {PrgDocListPos, ListRowsPerFile};
    case WinStyFile:
    case WinStyNew:
        return {StyDocListPos, StyDocListRows};
    default:
        // Kinds 4..8 share one area, from 30, after their short title.
        if (kind >= WinPrgA && kind <= WinPrgE)
            return {PrgBankListPos, ListRowsPerFile};
        return {0, 0};
    }
}

int ListCellPos(int kind, int i)
{
    const ListCellArea area = ListCellAreaOf(kind);
    // An out-of-range row returns 0 like a kind without cells, so callers test only for 0. Kind
    // 21, row 2: 30751 + 21 * 2 = 30793.
    if (area.count == 0 || i < 0 || i >= area.count)
        return 0;
    return area.base + ListCellLen * i;
}

ListCell ListCellRead(const QByteArray& doc, int i)
{
    const int pos = ListCellPos(DocKind(doc), i);
    // Position 0 covers both a missing kind and a bad row; a cell starting past the end gives an
    // empty, unselected cell.
    if (pos == 0 || pos > doc.size())
        return {};
    return {DocByte(doc, pos) != 0, bytes::mid(doc, pos + 1, ListCellTextLen)};
}

void ListCellWrite(QByteArray& doc, int i, bool selected, const QByteArray& rowText)
{
    const int pos = ListCellPos(DocKind(doc), i);
    if (pos == 0)
        return;
    // Goes through DocWrite, so the document never grows. Selected "Piano" becomes Chr(1), "Piano"
    // and 15 blanks.
    DocWrite(doc, pos, Flag(selected) + Fit(rowText, ListCellTextLen, ' '));
}

int DocByte(const QByteArray& doc, int pos)
{
    // 0, negatives and positions past the end read as 0, so a header byte the document lacks looks
    // like a cleared flag.
    if (pos < 1 || pos > doc.size())
        return 0;
    return bytes::at(doc, pos);
}

void DocSetByte(QByteArray& doc, int pos, int value)
{
    // Only the low 8 bits are kept: 258 stores 2, -1 stores 255. A position outside the document
    // is dropped without notice.
    if (pos >= 1 && pos <= doc.size())
        bytes::put(doc, pos, static_cast<uint8_t>(value & 0xFF));
}

int DocKind(const QByteArray& doc)
{
    return DocByte(doc, HdrWinKind);
}

bool DocHasOwnFile(const QByteArray& doc)
{
    // Untitled 1, or any non-zero converted mark (1 or 3), means no file of its own. A document
    // too short for these bytes reads 0 and 0, so it counts as having one.
    return DocByte(doc, HdrDocUntitled) != 1 && DocByte(doc, HdrDocConverted) == 0;
}

void DocWrite(QByteArray& doc, int pos, const QByteArray& text)
{
    if (pos < 1 || pos > doc.size())
        return;
    // room counts the bytes from pos through the end: on a 20-byte document, a write at 18 keeps 3
    // bytes of the text.
    const int room = static_cast<int>(doc.size()) - pos + 1;
    bytes::putBytes(doc, pos, text.left(room));
}

QByteArray DocPathBytes(const QByteArray& doc)
{
    // Tool documents, two bytes long, end before position 21 and have no path.
    if (doc.size() < DocPathPos)
        return {};
    return PaddedPathBytes(bytes::mid(doc, DocPathPos, DocPathLen));
}

void DocSetPath(QByteArray& doc, const QByteArray& path)
{
    DocWrite(doc, DocPathPos, PaddedPath(path, DocPathLen));
}

QByteArray WinDocArrFile(const ArrFileDocParts& parts)
{
    // Body order has to match the position constants: image at 271, cells at 10799, program part
    // at 12143 (10799 + 64 * 21), style block from 42623 (12143 + 30480).
    QByteArray doc = DocFrame(WinArrFile, parts.path);
    doc += Fit(parts.arrImage, ArrDocImageLen);
    doc += QByteArray(ListCellLen * ListRowsPerFile, ' ');
    const bool prgLinked = !parts.prgImage.isEmpty();
    // An empty prgImage still takes 30480 blanks, so the style block always starts at 42623.
    doc += prgLinked ? Fit(parts.prgImage, ArrDocPrgLen) : QByteArray(ArrDocPrgLen, ' ');
    doc += parts.styBlock;
    DocSetByte(doc, HdrReadOnly, parts.readOnly ? 1 : 0);
    DocSetByte(doc, HdrDocModified, parts.imported ? 1 : 0);
    DocSetByte(doc, HdrPrgLinked, prgLinked ? 1 : 0);
    // The caller's styLinked is stored as given, but only when a style block was appended.
    DocSetByte(doc, HdrStyLinked, parts.styBlock.isEmpty() ? 0 : parts.styLinked);
    // An import sets DocModified and DocConverted both to 1, so DocHasOwnFile gives false for it.
    DocSetByte(doc, HdrDocConverted, parts.imported ? 1 : 0);
    DocSetByte(doc, HdrWinNo, parts.winNo);
    // Without a linked program the .pgg flag stays 0, whatever prgIsPgg says.
    DocSetByte(doc, HdrPrgIsPgg, prgLinked && parts.prgIsPgg ? 1 : 0);
    return doc;
}

QByteArray WinDocArrNew(const QByteArray& arrImage, const QByteArray& styBuiltin, int winNo)
{
    QByteArray doc = DocFrame(WinArrNew, UntitledTitle(winNo));
    doc += Fit(arrImage, ArrDocImageLen);
    // Each cell is a Chr(0) mark and the row label blank padded to 20 bytes, so every row starts
    // unselected.
    for (int i = 0; i < ListRowsPerFile; ++i)
        doc += '\0' + Fit(ArrRowLabel(i).toLatin1(), ListCellTextLen, ' ');
    doc += QByteArray(ArrDocPrgLen, ' ');
    doc += styBuiltin;
    // Position 3 of a new arrangement document is Chr(2); nothing reads it.
    DocSetByte(doc, 3, 2);
    DocSetByte(doc, HdrStyLinked, styBuiltin.startsWith("KORG") ? 1 : 0);
    DocSetByte(doc, HdrWinNo, winNo);
    // Untitled 1 keeps DocHasOwnFile false until the window is saved.
    DocSetByte(doc, HdrDocUntitled, 1);
    return doc;
}

QByteArray WinDocArrBank(int kind, const QByteArray& arrImage)
{
    // Any kind other than 3 gets the title "Arr A".
    QByteArray doc = DocFrame(kind, kind == WinArrB ? "Arr B" : "Arr A");
    doc += Fit(arrImage, ArrDocImageLen);
    // The document stops after the cells: 270 + 10528 + 1344 = 12142, with no program or style
    // part.
    doc += QByteArray(ListCellLen * ListRowsPerFile, ' ');
    DocSetByte(doc, HdrReadOnly, 1);
    return doc;
}

QByteArray WinDocPrgFile(const PrgFileDocParts& parts)
{
    const bool isNew = parts.kind == WinPrgNew;
    // A new program window takes language text 81 as its title and ignores parts.path.
    QByteArray doc = DocFrame(parts.kind, isNew ? LangText(TextUntitled).toUtf8() : parts.path);
    doc += Fit(parts.prgImage, PrgDocImageLen);
    // These cells are Chr(0) bytes: 270 + 30480 + 1344 = 32094.
    doc += QByteArray(ListCellLen * ListRowsPerFile, '\0');
    // A new window is never read only, whatever parts.readOnly says.
    DocSetByte(doc, HdrReadOnly, !isNew && parts.readOnly ? 1 : 0);
    DocSetByte(doc, HdrPrgModified, parts.imported ? 1 : 0);
    DocSetByte(doc, HdrDocConverted, parts.imported ? 3 : 0);
    DocSetByte(doc, HdrWinNo, parts.winNo);
    DocSetByte(doc, HdrDocUntitled, isNew ? 1 : 0);
    DocSetByte(doc, HdrPrgIsPgg, parts.isPgg ? 1 : 0);
    return doc;
}

QByteArray WinDocStyFile(int kind, const QByteArray& styImage, const QByteArray& path, int winNo,
                         bool readOnly)
{
    const bool isNew = kind == WinStyNew;
    QByteArray doc = DocFrame(kind, isNew ? UntitledTitle(winNo) : path);
    // Style documents put their 19 cells first (271 + 19 * 21 = 670) and append the image after
    // them, unpadded.
    doc += QByteArray(ListCellLen * StyDocListRows, '\0');
    doc += styImage;
    DocSetByte(doc, HdrReadOnly, !isNew && readOnly ? 1 : 0);
    DocSetByte(doc, HdrWinNo, winNo);
    DocSetByte(doc, HdrDocUntitled, isNew ? 1 : 0);
    return doc;
}

QByteArray WinDocGbl(int kind, const QByteArray& gblImage, const QByteArray& path, int winNo,
                     bool readOnly)
{
    // Kind 14 always has this title and window number 0; path and winNo count only for kind 25.
    // 270 + 448 = 718 bytes.
    QByteArray doc = DocFrame(kind, kind == WinGblInstr ? QByteArrayLiteral("Global Parameters") : path);
    doc += Fit(gblImage, GblDocImageLen);
    DocSetByte(doc, HdrReadOnly, readOnly ? 1 : 0);
    DocSetByte(doc, HdrWinNo, kind == WinGblInstr ? 0 : winNo);
    return doc;
}

QByteArray WinDocBsq(const QByteArray& bsqImage, const QByteArray& path, int winNo)
{
    QByteArray doc = DocFrame(WinBsqFile, path);
    // Appended whole, so file offset x lands at position 271 + x; the window's list reads it back
    // with Tag.mid(DocBodyPos - 1).
    doc += bsqImage;
    DocSetByte(doc, HdrWinNo, winNo);
    return doc;
}

QByteArray WinDocPrgBank(int kind, const QList<QByteArray>& rowTexts, int channel)
{
    QByteArray doc(WinDocHeaderLen, '\0');
    doc[0] = static_cast<char>(kind);
    // Kind 6 gives 'A' + 2, so "Prg C".
    doc += QByteArrayLiteral("Prg ") + static_cast<char>('A' + (kind - WinPrgA));
    // No DocFrame here: the title fills positions 21..25, and blanks run up to 1373 bytes, so the
    // 64 cells from 30 fit exactly (30 + 64 * 21 - 1 = 1373).
    doc += QByteArray(PrgBankDocLen - static_cast<int>(doc.size()), ' ');
    for (int i = 0; i < ListRowsPerFile; ++i)
        ListCellWrite(doc, i, false, i < rowTexts.size() ? rowTexts[i] : QByteArray());
    DocSetByte(doc, HdrReadOnly, 1);
    DocSetByte(doc, HdrWinChannel, channel);
    return doc;
}

QByteArray WinDocDrum(int kind, const QByteArray& kitNames, int channel)
{
    QByteArray doc(WinDocHeaderLen, '\0');
    doc[0] = static_cast<char>(kind);
    doc += Fit(kind == WinPerc ? "Percussion" : "Drum", DrumTitleLen, ' ');
    // Title blank padded to 24 bytes at 21..44, then names from 45 to the end: 300 - 45 + 1 = 256
    // bytes.
    doc += Fit(kitNames, DrumDocLen - DrumNamesPos + 1, ' ');
    DocSetByte(doc, HdrReadOnly, 1);
    DocSetByte(doc, HdrWinChannel, channel);
    return doc;
}

QByteArray WinDocStyBank(int kind)
{
    // Only the header and path field, 270 bytes; there is no body.
    QByteArray doc = DocFrame(kind, kind == WinStyB ? "Style B" : "Style A");
    DocSetByte(doc, HdrReadOnly, 1);
    return doc;
}

QByteArray WinDocTool(int kind)
{
    // The program editor's is 200 characters: its kind (32, a blank) and blanks.
    if (kind == WinEditPrg)
        return QByteArray(ProgramEditorDocLen, ' ');
    // Every kind but 32 gets these two bytes; the kind is not checked against IsToolKind.
    QByteArray doc(2, '\0');
    doc[0] = static_cast<char>(kind);
    return doc;
}

QString WinCaptionMake(const QByteArray& doc)
{
    const int kind = DocKind(doc);
    const QString name = FileNameOnly(DocPathOf(doc));
    const QString n = QString::number(DocByte(doc, HdrWinNo));
    // Built once, and added only to the captions of kinds that show it.
    const QString suffix = DocByte(doc, HdrReadOnly) == 1 ? QStringLiteral(" - ") + LangText(TextReadOnly) : QString();
    const QString ext = DocByte(doc, HdrPrgIsPgg) == 0 ? QStringLiteral(".prg") : QStringLiteral(".pgg");
    const auto channelPart = [&](int channelIndex) {
        // Channel index 0 shows as "MIDI Channel 1".
        return QStringLiteral(" - MIDI Channel ") + QString::number(channelIndex + 1);
    };
    const QString number = QStringLiteral(" (") + n + QLatin1Char(')');

    switch (kind) {
    case WinArrA:
    case WinArrB:
    case WinStyA:
    case WinStyB:
        return name + suffix;
    case WinDrum:
    case WinPerc:
        // Drum lists have no path: the 24-byte title with trailing blanks trimmed, so channel
        // index 9 gives "Percussion - MIDI Channel 10".
        return QString::fromLatin1(bytes::rtrim(bytes::mid(doc, DocPathPos, DrumTitleLen))) +
               channelPart(DocByte(doc, HdrWinChannel)) + suffix;
    case WinGblInstr:
        return name;
    case WinArrFile:
        // The user slot leaves out the number and the read-only suffix.
        if (DocByte(doc, HdrWinNo) == DocUserSlot)
            return QStringLiteral("Arr User - ") + name + QStringLiteral(".arr");
        return QStringLiteral("File Arr - ") + name + QStringLiteral(".arr") + number + suffix;
    case WinArrNew:
        return LangText(TextNewFileArr) + QStringLiteral(" - ") + name + QStringLiteral(".arr") + number;
    case WinPrgFile: {
        // A channel byte above 15 shows as channel 1, as the program select sends it.
        const QString ch = channelPart(PrgImageChannel(doc, DocBodyPos));
        if (DocByte(doc, HdrWinNo) == DocUserSlot)
            return QStringLiteral("Prg F/User - ") + name + ext + ch + suffix;
        return QStringLiteral("File Prg - ") + name + ext + number + ch + suffix;
    }
    case WinPrgNew:
        return LangText(TextNewFileProgram) + QStringLiteral(" - ") + name + ext + number +
               channelPart(PrgImageChannel(doc, DocBodyPos));
    case WinStyFile:
        return QStringLiteral("File Sty - ") + name + QStringLiteral(".sty") + number + suffix;
    case WinStyNew:
        // Shows language text 81, not the path field's "Untitled (n)".
        return LangText(TextNewStyle) + QStringLiteral(" - ") + LangText(TextUntitled) +
               QStringLiteral(".sty") + number;
    case WinGblFile:
        return QStringLiteral("File Gbl - ") + name + QStringLiteral(".gbl") + number + suffix;
    case WinBsqFile:
        return QStringLiteral("File Bsq - ") + name + QStringLiteral(".bsq") + number + suffix;
    default:
        if (kind >= WinPrgA && kind <= WinPrgE)
            return QString::fromLatin1(bytes::mid(doc, PrgBankTitlePos, 5)) +
                   channelPart(DocByte(doc, HdrWinChannel)) + suffix;
        // Tool kinds, the main window and unknown kinds give an empty caption.
        return {};
    }
}

} // namespace v40
