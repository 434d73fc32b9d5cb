#include "mainwin/settingsfile.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/fileerrors.h"
#include "files/fileio.h"
#include "files/safewrite.h"
#include "midi/mididevices.h"
#include "midi/midistate.h"
#include "platform/bytes.h"

#include <cerrno>
#include <algorithm>

namespace v40 {

namespace {

// ---- Record numbers and positions ----

constexpr int RecMain = 1;
constexpr int RecSizes = 2;
constexpr int RecLastDir = 3;
constexpr int RecLastPrgDir = 4;
constexpr int RecPrgDocFirst = 6;   // PrgDocTab 1..8 in records 6..13
constexpr int RecArrDocFirst = 14;  // ArrDocTab 1..8 in records 14..21
constexpr int RecGblFirst = 30;     // GblText in records 30, 31
constexpr int RecBsqDocFirst = 32;  // BsqDocTab 1..8 in records 32..39
constexpr int RecRecentFirst = 40;  // RecentFiles 1..8 in records 40..47
constexpr int RecArrUser = 48;
constexpr int RecPrgUser = 49;
constexpr int RecLoadedNames = 50;

// Record 1.
constexpr int PosReadOnlyOpt = 17;
constexpr int PosMidiInDev = 19;
constexpr int PosLoadStyNewArrOpt = 20;
constexpr int PosLoadStyOpt = 21;
constexpr int PosAutoPrgOpen = 22;
constexpr int PosLoadPrgOpt = 23;
constexpr int PosLangIndex = 25;
constexpr int PosDBArrAutoAdd = 26;
constexpr int PosStatusBarOpt = 27;
constexpr int PosLoadArrOpt = 28;
constexpr int PosKbdSettings = 29; // + byte 1..16
constexpr int PosMidiThru = 46;
constexpr int PosInstrMode = 47;
constexpr int PosMidiOutDev = 48;
constexpr int PosGblDataPresent = 49;
constexpr int PosAutoPrgSel = 50;
constexpr int PosLayout = 51;
constexpr int LayoutGroupLen = 9;
constexpr int PosAutoPrgNum = 239;
constexpr int PosMidiChan = 240;

// Record 2: kind k (2..38) at 26 + 4 (k - 2).
constexpr int PosSizes = 26;

// Document and recent-file rows.
constexpr int PosDocHeight = 239;
constexpr int PosDocState = 241;
constexpr int PosDocChannel = 242; // program rows; Kind in recent-file rows
constexpr int PosDocTop = 243;
constexpr int PosDocLeft = 245;
constexpr int PosDocFlag = 247;    // ReadOnly (program, recent) or Spare (arr, bsq)
constexpr int PosDocPgg = 248;
constexpr int PosDocWidth = 249;

// Record 50.
constexpr int PosArrLoadedName = 1;
constexpr int PosPrgLoadedName = 51;
constexpr int PosStyLoadedName = 101;
constexpr int LoadedNameLen = 50;

constexpr int PositionBias = 16000;
constexpr int PositionLimit = 16000;

constexpr int GblRec30Len = SettingsRecLen;
constexpr int GblRec31Len = GblTextLen - SettingsRecLen; // 198

// The window kinds whose layout row the file keeps, in the order of their groups.
constexpr std::array<int, 20> LayoutKinds = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                             11, 12, 13, 14, 15, 16, 17, 18, 32, 34};

constexpr int FirstKindWithSize = 2;

// Ranges of the 16 keyboard bytes (index 1..16): channel, Click Key, Hold Note, octave
// position, the eleven sliders, split point.
struct ByteRange {
    int lo;
    int hi;
};
constexpr std::array<ByteRange, 17> KbdRanges = {{
    {0, 0}, {0, 15}, {0, 1}, {0, 1}, {0, 3},
    {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127},
    {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {36, 96},
}};

constexpr int LastInstrMode = 4;
constexpr int LastChannel = 15;
constexpr int LastAutoPrgNum = 63;
constexpr int LastFileKind = 6;

constexpr int ReadAttempts = 3;

bool isLayoutKindWithChannel(int kind) { return kind >= 4 && kind <= 10; }

// Kinds whose windows are never reopened at start: their State is cleared when read.
bool isLayoutKindNotReopened(int kind)
{
    return kind == 13 || kind == 14 || kind == 17 || kind == 18 || kind == 32 || kind == 34;
}

// ---- Reading ----

// Reads bytes of one record; every accessor is given the record it reads.
class RecordReader {
public:
    explicit RecordReader(QByteArray rec) : rec_(std::move(rec)) {}

    uint8_t byte(int pos) const { return bytes::at(rec_, pos); }
    bool flag(int pos) const { return byte(pos) != 0; }

    // A word above 32767 cannot have been written by this program: it is damaged.
    bool word(int pos, int& value) const
    {
        const int w = bytes::u16be(rec_, pos);
        if (w > 32767)
            return false;
        value = w;
        return true;
    }
    int16_t position(int pos) const
    {
        int w = 0;
        return word(pos, w) ? static_cast<int16_t>(w - PositionBias) : 0;
    }
    int16_t size(int pos) const
    {
        int w = 0;
        return word(pos, w) ? static_cast<int16_t>(w) : 0;
    }
    QByteArray field(int pos, int len) const { return bytes::mid(rec_, pos, len); }
    // A folder or name field: the bytes before a zero byte, trailing blanks removed.
    QString text(int pos, int len) const
    {
        return PathFromNative(bytes::rtrim(bytes::untilZero(field(pos, len))));
    }

private:
    QByteArray rec_;
};

uint8_t inRange(uint8_t value, int lo, int hi, uint8_t fallback)
{
    return value >= lo && value <= hi ? value : fallback;
}

void decodeMain(const RecordReader& r)
{
    DBArrMax = 999;

    ReadOnlyOpt = r.byte(PosReadOnlyOpt) == 1;
    LoadArrOpt = r.flag(PosLoadArrOpt);
    LoadStyOpt = r.flag(PosLoadStyOpt);
    LoadStyNewArrOpt = r.flag(PosLoadStyNewArrOpt);
    AutoPrgOpen = r.flag(PosAutoPrgOpen);
    LoadPrgOpt = r.flag(PosLoadPrgOpt);
    DBArrAutoAdd = r.flag(PosDBArrAutoAdd);
    AutoPrgSel = r.flag(PosAutoPrgSel);
    AutoPrgNum = inRange(r.byte(PosAutoPrgNum), 0, LastAutoPrgNum, 0);
    MidiThru = r.flag(PosMidiThru);
    StatusBarOpt = r.flag(PosStatusBarOpt);
    MidiOutDev = MidiDevIdFromSettings(r.byte(PosMidiOutDev));
    MidiInDev = MidiDevIdFromSettings(r.byte(PosMidiInDev));
    GblDataPresent = r.byte(PosGblDataPresent) == 1 ? 1 : 0;
    for (int i = 0; i < MidiChanCount; ++i)
        MidiChanTab[i] = inRange(r.byte(PosMidiChan + i), 0, LastChannel, MidiChanDefaults[i]);
    for (int i = 1; i <= 16; ++i)
        KbdSettings[i] = inRange(r.byte(PosKbdSettings + i), KbdRanges[i].lo, KbdRanges[i].hi,
                                 KbdSettingsDefaults[i]);
    InstrMode = inRange(r.byte(PosInstrMode), 0, LastInstrMode, 0);

    int pos = PosLayout;
    for (int kind : LayoutKinds) {
        WinLayoutRec row = WinLayout[kind];
        row.Top = r.position(pos);
        row.Left = r.position(pos + 2);
        row.Height = r.size(pos + 4);
        row.Width = r.size(pos + 6);
        const uint8_t state = r.byte(pos + 8);
        if (isLayoutKindWithChannel(kind)) {
            row.State = state & 0x0F;
            row.Extra = state >> 4;
        } else if (isLayoutKindNotReopened(kind)) {
            row.State = 0;
            row.Extra = 0;
        } else {
            row.State = state;
        }
        WinLayout[kind] = row;
        pos += LayoutGroupLen;
    }
}

void decodeSizes(const RecordReader& r)
{
    int pos = PosSizes;
    for (int kind = FirstKindWithSize; kind <= WinKindCount; ++kind) {
        KindSizeTab[kind] = WinSizeRec{r.size(pos), r.size(pos + 2)};
        pos += 4;
    }
    // The performance editor measures its natural size again in every run.
    KindSizeTab[WinKindPerfEditor] = WinSizeRec{KindSizeTab[WinKindCount].Height, 0};
}

// The fields every document and recent-file row holds: path and geometry.
template <class Row>
Row decodeRow(const RecordReader& r)
{
    Row row;
    row.Path = r.field(1, DocPathLen);
    row.Top = r.position(PosDocTop);
    row.Left = r.position(PosDocLeft);
    row.Height = r.size(PosDocHeight);
    row.Width = r.size(PosDocWidth);
    return row;
}

PrgDocRec decodePrgDoc(const RecordReader& r, uint8_t defaultChannel)
{
    PrgDocRec row = decodeRow<PrgDocRec>(r);
    row.State = r.byte(PosDocState);
    row.Channel = inRange(r.byte(PosDocChannel), 0, LastChannel, defaultChannel);
    row.ReadOnly = r.byte(PosDocFlag);
    row.Pgg = r.byte(PosDocPgg);
    return row;
}

// Arrangement and backing-sequence rows hold the same fields.
template <class Row>
Row decodeArrOrBsqDoc(const RecordReader& r)
{
    Row row = decodeRow<Row>(r);
    row.State = r.byte(PosDocState);
    row.Spare = r.byte(PosDocFlag);
    return row;
}

RecentFileRec decodeRecent(const RecordReader& r)
{
    RecentFileRec row = decodeRow<RecentFileRec>(r);
    const uint8_t kind = r.byte(PosDocChannel);
    // A kind that names no file kind ends the list like an empty entry.
    row.Kind = kind <= LastFileKind ? kind : 0;
    row.ReadOnly = r.byte(PosDocFlag);
    return row;
}

// ---- Writing ----

class RecordWriter {
public:
    explicit RecordWriter(QByteArray& rec) : rec_(rec) {}

    void byte(int pos, int value) { bytes::put(rec_, pos, static_cast<uint8_t>(value & 0xFF)); }
    void flag(int pos, bool on) { byte(pos, on ? 1 : 0); }
    void word(int pos, int value) { bytes::putU16be(rec_, pos, static_cast<uint16_t>(value)); }
    void position(int pos, int value)
    {
        word(pos, std::clamp(value, -PositionLimit, PositionLimit) + PositionBias);
    }
    void size(int pos, int value) { word(pos, std::clamp(value, 0, 32767)); }
    void field(int pos, const QByteArray& value, int len)
    {
        bytes::putBytes(rec_, pos, bytes::padRight(value, len));
    }

private:
    QByteArray& rec_;
};

QByteArray blankRecord() { return QByteArray(SettingsRecLen, ' '); }
QByteArray zeroRecord() { return QByteArray(SettingsRecLen, '\0'); }

void putRecord(QByteArray& image, int n, const QByteArray& rec)
{
    bytes::putBytes(image, (n - 1) * SettingsRecLen + 1, rec);
}

void encodeMain(QByteArray& rec)
{
    RecordWriter w(rec);
    bytes::putBytes(rec, 1, SettingsSig);
    w.flag(PosReadOnlyOpt, ReadOnlyOpt);
    w.byte(PosMidiInDev, MidiInDev);
    w.flag(PosLoadStyNewArrOpt, LoadStyNewArrOpt);
    w.flag(PosLoadStyOpt, LoadStyOpt);
    w.flag(PosAutoPrgOpen, AutoPrgOpen);
    w.flag(PosLoadPrgOpt, LoadPrgOpt);
    w.byte(PosLangIndex, LangIndex);
    w.flag(PosDBArrAutoAdd, DBArrAutoAdd);
    w.flag(PosStatusBarOpt, StatusBarOpt);
    w.flag(PosLoadArrOpt, LoadArrOpt);
    for (int i = 1; i <= 16; ++i)
        w.byte(PosKbdSettings + i, KbdSettings[i]);
    w.flag(PosMidiThru, MidiThru);
    w.byte(PosInstrMode, InstrMode);
    w.byte(PosMidiOutDev, MidiOutDev);
    w.byte(PosGblDataPresent, GblDataPresent);
    w.flag(PosAutoPrgSel, AutoPrgSel);
    int pos = PosLayout;
    for (int kind : LayoutKinds) {
        const WinLayoutRec& row = WinLayout[kind];
        w.position(pos, row.Top);
        w.position(pos + 2, row.Left);
        w.size(pos + 4, row.Height);
        w.size(pos + 6, row.Width);
        w.byte(pos + 8, isLayoutKindWithChannel(kind) ? row.Extra * 16 + row.State : row.State);
        pos += LayoutGroupLen;
    }
    w.byte(PosAutoPrgNum, AutoPrgNum);
    for (int i = 0; i < MidiChanCount; ++i)
        w.byte(PosMidiChan + i, MidiChanTab[i]);
}

void encodeSizes(QByteArray& rec)
{
    RecordWriter w(rec);
    int pos = PosSizes;
    for (int kind = FirstKindWithSize; kind <= WinKindCount; ++kind) {
        w.size(pos, KindSizeTab[kind].Height);
        w.size(pos + 2, KindSizeTab[kind].Width);
        pos += 4;
    }
}

// A folder: left-aligned on blanks. Only 238 bytes are read back, so a longer folder is not
// kept (cut, it would name another folder).
QByteArray folderRecord(const QString& folder)
{
    QByteArray rec = blankRecord();
    const QByteArray b = PathToNative(folder);
    if (b.size() <= DocPathLen)
        bytes::putBytes(rec, 1, b);
    return rec;
}

// Writes the fields every document and recent-file row holds: path and geometry.
template <class Row>
void putRow(RecordWriter& w, const Row& row)
{
    w.field(1, row.Path, DocPathLen);
    w.size(PosDocHeight, row.Height);
    w.position(PosDocTop, row.Top);
    w.position(PosDocLeft, row.Left);
    w.size(PosDocWidth, row.Width);
}

QByteArray prgDocRecord(const PrgDocRec& row, QByteArray rec)
{
    RecordWriter w(rec);
    putRow(w, row);
    w.byte(PosDocState, row.State);
    w.byte(PosDocChannel, row.Channel);
    w.byte(PosDocFlag, row.ReadOnly);
    w.byte(PosDocPgg, row.Pgg);
    return rec;
}

// Arrangement and backing-sequence rows hold the same fields.
template <class Row>
QByteArray arrOrBsqDocRecord(const Row& row, QByteArray rec)
{
    RecordWriter w(rec);
    putRow(w, row);
    w.byte(PosDocState, row.State);
    w.byte(PosDocFlag, row.Spare);
    return rec;
}

QByteArray recentRecord(const RecentFileRec& row)
{
    QByteArray rec = zeroRecord(); // characters 241 and 248 are not used
    RecordWriter w(rec);
    putRow(w, row);
    w.byte(PosDocChannel, row.Kind);
    w.byte(PosDocFlag, row.ReadOnly);
    return rec;
}

// A loaded name as its field keeps it: whole, or not at all. The Load options compare whole
// names, so a name cut to the field (or losing its trailing blanks to the reader) could
// name another file and make its click play the wrong data; a name the field cannot give
// back exactly is left out, and after the restart no file of that kind counts as loaded.
QByteArray loadedNameField(const QString& name)
{
    const QByteArray b = PathToNative(name);
    if (b.size() > LoadedNameLen || b.endsWith(' '))
        return {};
    return b;
}

QByteArray loadedNamesRecord()
{
    QByteArray rec = blankRecord();
    bytes::putBytes(rec, PosArrLoadedName, loadedNameField(ArrLoadedName));
    bytes::putBytes(rec, PosPrgLoadedName, loadedNameField(PrgLoadedName));
    bytes::putBytes(rec, PosStyLoadedName, loadedNameField(StyLoadedName));
    return rec;
}

} // namespace

QByteArray SettingsRecord(const QByteArray& image, int n)
{
    if (n < 1 || image.size() < static_cast<qsizetype>(n) * SettingsRecLen)
        return {};
    return image.mid((n - 1) * SettingsRecLen, SettingsRecLen);
}

bool SettingsHasSignature(const QByteArray& image)
{
    return image.startsWith(SettingsSig);
}

void SettingsSetDefaults()
{
    ReadOnlyOpt = false;
    LoadStyNewArrOpt = false;
    LoadStyOpt = false;
    AutoPrgOpen = false;
    LoadPrgOpt = false;
    DBArrAutoAdd = false;
    AutoPrgSel = false;
    StatusBarOpt = true;
    LoadArrOpt = false;
    AutoPrgNum = 0;
    DBArrMax = 999;

    MidiOutDev = MidiNoDevice;
    MidiInDev = MidiNoDevice;
    MidiThru = false;
    InstrMode = 0;
    MidiChanTab = MidiChanDefaults;
    KbdSettings = KbdSettingsDefaults;

    WinLayout.fill(WinLayoutRec{});
    WinLayout[WinKindMain].State = 2; // the main window opens maximised
    for (int kind = 4; kind <= 10; ++kind)
        WinLayout[kind].Extra = 1;
    KindSizeTab.fill(WinSizeRec{});

    ArrDocTab.fill(ArrDocRec{});
    PrgDocTab.fill(PrgDocRec{});
    for (int n = 1; n <= DocSlotCount; ++n)
        PrgDocTab[n].Channel = 1;
    StyDocTab.fill(StyDocRec{});
    BsqDocTab.fill(BsqDocRec{});
    RecentFiles.fill(RecentFileRec{});

    LastDir.clear();
    LastPrgDir.clear();
    LastGblDir.clear();
    ArrLoadedName.clear();
    PrgLoadedName.clear();
    StyLoadedName.clear();
    GblText = QByteArray(GblTextLen, '\0');
    GblDataPresent = 0;
}

bool SettingsDecode(const QByteArray& image)
{
    const auto record = [&](int n) { return SettingsRecord(image, n); };
    const auto has = [&](int n) { return !record(n).isEmpty(); };
    if (!has(RecMain))
        return false;

    const RecordReader main(record(RecMain));
    decodeMain(main);
    const int lang = main.byte(PosLangIndex);
    const bool languageKnown = lang == 1 || lang == 2;
    if (languageKnown)
        SetLanguage(lang);

    if (has(RecSizes))
        decodeSizes(RecordReader(record(RecSizes)));
    if (has(RecLastDir))
        LastDir = RecordReader(record(RecLastDir)).text(1, DocPathLen);
    if (has(RecLastPrgDir))
        LastPrgDir = RecordReader(record(RecLastPrgDir)).text(1, DocPathLen);
    for (int n = 1; n <= DocSlotCount; ++n) {
        if (has(RecPrgDocFirst + n - 1))
            PrgDocTab[n] = decodePrgDoc(RecordReader(record(RecPrgDocFirst + n - 1)), 1);
        if (has(RecArrDocFirst + n - 1))
            ArrDocTab[n] = decodeArrOrBsqDoc<ArrDocRec>(RecordReader(record(RecArrDocFirst + n - 1)));
    }
    if (has(RecGblFirst + 1))
        GblText = record(RecGblFirst) + record(RecGblFirst + 1).left(GblRec31Len);
    for (int n = 1; n <= DocSlotCount; ++n) {
        if (has(RecBsqDocFirst + n - 1))
            BsqDocTab[n] = decodeArrOrBsqDoc<BsqDocRec>(RecordReader(record(RecBsqDocFirst + n - 1)));
    }
    for (int n = 1; n <= RecentFileCount; ++n) {
        if (has(RecRecentFirst + n - 1))
            RecentFiles[n] = decodeRecent(RecordReader(record(RecRecentFirst + n - 1)));
    }
    // The user windows are not reopened; their paths only name their menu items.
    if (has(RecArrUser)) {
        ArrDocTab[DocUserSlot] = decodeArrOrBsqDoc<ArrDocRec>(RecordReader(record(RecArrUser)));
        ArrDocTab[DocUserSlot].State = 0;
    }
    if (has(RecPrgUser)) {
        PrgDocTab[DocUserSlot] = decodePrgDoc(RecordReader(record(RecPrgUser)), 0);
        PrgDocTab[DocUserSlot].State = 0;
    }
    if (has(RecLoadedNames)) {
        const RecordReader names(record(RecLoadedNames));
        ArrLoadedName = names.text(PosArrLoadedName, LoadedNameLen);
        PrgLoadedName = names.text(PosPrgLoadedName, LoadedNameLen);
        StyLoadedName = names.text(PosStyLoadedName, LoadedNameLen);
    }
    return languageKnown;
}

QByteArray SettingsEncode(const QByteArray& previous)
{
    QByteArray image = previous.left(SettingsImageSize);
    image.append(QByteArray(SettingsImageSize - image.size(), '\0'));

    // Record 1 is rewritten over its former content, so characters that hold no setting
    // keep what the file held.
    QByteArray rec = SettingsRecord(image, RecMain);
    encodeMain(rec);
    putRecord(image, RecMain, rec);
    // Record 2 starts from record 1 as just written; only the sizes are read back.
    encodeSizes(rec);
    putRecord(image, RecSizes, rec);

    putRecord(image, RecLastDir, folderRecord(LastDir));
    putRecord(image, RecLastPrgDir, folderRecord(LastPrgDir));

    // Closed documents are written as 250 zero bytes.
    for (int n = 1; n <= DocSlotCount; ++n) {
        const PrgDocRec& prg = PrgDocTab[n];
        putRecord(image, RecPrgDocFirst + n - 1,
                  prg.State != 0 ? prgDocRecord(prg, zeroRecord()) : zeroRecord());
    }
    for (int n = 1; n <= DocSlotCount; ++n) {
        const ArrDocRec& arr = ArrDocTab[n];
        putRecord(image, RecArrDocFirst + n - 1,
                  arr.State != 0 ? arrOrBsqDocRecord(arr, zeroRecord()) : zeroRecord());
    }
    if (GblDataPresent == 1) {
        const QByteArray gbl = bytes::padRight(GblText, GblTextLen, '\0');
        putRecord(image, RecGblFirst, gbl.left(GblRec30Len));
        putRecord(image, RecGblFirst + 1, bytes::padRight(gbl.mid(GblRec30Len), SettingsRecLen));
    }
    for (int n = 1; n <= DocSlotCount; ++n) {
        const BsqDocRec& bsq = BsqDocTab[n];
        putRecord(image, RecBsqDocFirst + n - 1, bsq.State != 0 ? arrOrBsqDocRecord(bsq, zeroRecord()) : zeroRecord());
    }
    for (int n = 1; n <= RecentFileCount; ++n)
        putRecord(image, RecRecentFirst + n - 1, recentRecord(RecentFiles[n]));

    // The user windows' rows are written whatever their state, on blanks.
    putRecord(image, RecArrUser, arrOrBsqDocRecord(ArrDocTab[DocUserSlot], blankRecord()));
    putRecord(image, RecPrgUser, prgDocRecord(PrgDocTab[DocUserSlot], blankRecord()));
    putRecord(image, RecLoadedNames, loadedNamesRecord());
    return image;
}

SettingsIo SettingsFileRead(const QString& path, QByteArray& image)
{
    image.clear();
    // Read as the file readers read: never created, and anything but a regular file (a pipe
    // would block the start for ever) counts as a file that cannot be read. A passing
    // failure (a drive not ready) is tried again, but only a few times.
    for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
        const RawFile raw = ReadFileHead(path, SettingsImageSize, QString(), /*quiet=*/true);
        if (raw.status == ReadStatus::Read) {
            image = raw.bytes;
            return SettingsIo::Ok;
        }
        if (raw.status == ReadStatus::Missing || FileLastError == ENOENT)
            return SettingsIo::Missing;
    }
    return SettingsIo::Failed;
}

SettingsIo SettingsFileWrite(const QString& path, const QByteArray& image)
{
    switch (SafeWriteBytes(path, image)) {
    case 0:
        return SettingsIo::Ok;
    case EACCES:
    case EPERM:
    case EROFS:
        return SettingsIo::ReadOnly;
    default:
        return SettingsIo::Failed;
    }
}

SettingsIo SettingsSave(const QString& path)
{
    QByteArray previous;
    const SettingsIo read = SettingsFileRead(path, previous);
    if (read == SettingsIo::Failed)
        return SettingsIo::Failed; // the records the program does not own would be lost
    return SettingsFileWrite(path, SettingsEncode(previous));
}

} // namespace v40
