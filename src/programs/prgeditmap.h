#pragma once
// The program editor's fields as pure functions over the edit buffer (prgedit.h): one table
// of every field of its pages (BASIC, the four oscillator pages, EFFECTS) giving the record
// field it addresses (by the record's accessors), its encoding, its range or list and the
// parameter it sends; what one edit of a control writes and sends; what every control shows
// for a buffer (the fill); the value labels; the I/O rows of the EFFECTS page for a placement.
// The window (frmEditPrg) only applies what these return.
//
// The program name (BasText(0)) is text, not a number: PrgEditNameText and PrgEditNameStore.
// The option pairs select an oscillator and store nothing (PrgEditOscSelect, prgedit.h).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace v40 {

// The editor's edit controls, named as the window's control arrays.
enum class PrgCtl {
    BasCombo,   // 0, 1 octaves; 2 mode; 3 assign; 4 hold; 5 interval; 6, 7 bend ranges; 8, 9 VDF MG
    BasHScroll, // 0..17
    BasCheck,   // VDF MG key sync (index 0)
    BasVScroll, // 1, 2: the multisample of oscillator 1, 2 (its box BasText(k) shows it)
    OscHScroll, // 0..39 oscillator 1, k + 40 the same slider of oscillator 2
    OscCombo,   // 0..20 oscillator 1, j + 21 the same list of oscillator 2
    OscCheck,   // pitch MG key sync: 0 oscillator 1, 1 oscillator 2
    EffCombo,   // 0, 2 types; 1, 3 dynamic-modulation sources; 4 placement
    EffCheck,   // 0 FX 1 on, 1 FX 2 on
    EffHScroll, // 0, 2 dry/wet; 1, 3 modulation amounts; 4..7 the I/O rows
};

constexpr int BasComboCount = 10;
constexpr int BasHScrollCount = 18;
constexpr int OscHScrollCount = 80;
constexpr int OscComboCount = 42;
constexpr int OscSliders = 40; // per oscillator
constexpr int OscCombos = 21;  // per oscillator
constexpr int EffComboCount = 5;
constexpr int EffHScrollCount = 8;
constexpr int EffPlacementCombo = 4;
constexpr int PlacementParallel3 = 3;
constexpr int MsBoxCount = 3; // BasText(0) the name, (1) and (2) the multisample boxes

// The three kinds of page: BASIC and the oscillator pages switch the instrument to PROGRAM
// mode before they send, EFFECTS does not.
enum class PrgPage { Basic, Osc, Effects };

// The record accessor a field goes through.
enum class PrgAcc {
    Field,       // a whole byte of the record: PrgField `id`
    OscField,    // a whole byte of the oscillator's block: OscField `id`
    Multisample, // the oscillator's multisample number (16 bits)
    Octave,      // the oscillator's octave
    Mono,
    Hold,
    VdfMgWaveform,
    VdfMgOscillators,
    VdfMgKeySync,
    PitchMgWaveform,
    PitchMgKeySync,
    SendC,
    SendD,
    VdfKbdTrackMode,
    VdaKbdTrackMode,
    Polarity,    // OscPolarity `id`, EgTime `sub`; read and written as the list index
                 // 0 " -", 1 " 0", 2 " +"
    AbPan,
    FxOn,        // effect `sub`
    FxPlacement,
    FxReturnL,   // effect `sub`
    FxReturnR,
};

// How a stored field becomes the control's value, and the control's value the stored field
// and the value sent.
enum class PrgEnc {
    Unsigned,    // the byte is the value
    Signed,      // two's complement: -99..-1 stored as 157..255
    Entry,       // the list index (or check value) is the field
    Interval,    // list index i: the value i - 12, stored two's complement
    Octave,      // list index 0..3: +1, 0, -1, -2
    EffType,     // list index i: the type code 47 - i
    Pan,         // slider 0: stored 255, sent -1; slider s: s - 1
    Multisample, // the number 0..518
};

// The fixed lists of the pages.
enum class PrgList {
    None, Octave, Mode, Assign, Hold, Interval, MgWaveform, MgEnable, OscWaveform1, OscWaveform2,
    Send, KbdTrackMode, Polarity, EffType, DynModSource, Placement,
};

// What a slider's value label shows.
enum class PrgLabel { None, Number, Note, OscPan, Balance, OutPan };

struct PrgEditField {
    PrgCtl ctl;
    int index;
    PrgPage page;
    PrgAcc acc;
    int id;  // PrgField, OscField or OscPolarity
    int sub; // EgTime of a polarity, the effect (1, 2) of the effect fields
    int osc; // the oscillator of the field, 0 for the record's own fields
    PrgEnc enc;
    PrgList list;
    int lo;  // a slider's range; a list's indexes are 0..hi
    int hi;
    int a;   // the parameter (a, b) sent; a < 0: nothing is sent
    int b;
    bool selectOsc; // the field's oscillator is selected (2, 0) before its parameter is sent
    PrgLabel label;
    int io;  // EFFECTS I/O rows: 0 in every placement, 1 with PARALLEL 3, 2 with the others
};

// Every field of the pages, in the order the fill shows them.
const std::vector<PrgEditField>& PrgEditFields();
// The field of control ctl(index); the I/O rows of the EFFECTS page (EffHScroll 4..7) by the
// placement the page shows. nullptr for an index without a field.
const PrgEditField* PrgEditFieldOf(PrgCtl ctl, int index, bool parallel3 = false);
// The entries of a list.
QStringList PrgEditEntries(PrgList list);

// ---- Edits ----
struct PrgEditEdit {
    bool ok = false;   // false: the value lies outside the control's range; nothing changes
    QByteArray record; // the 172 record bytes after the edit
    int a = -1;        // the parameter sent (a < 0: none) and its value
    int b = 0;
    int value = 0;
    QString label;     // the slider's value label
};
// The edit of `field` to `value` (a list index, a check value 0/1 or a slider value) on the
// record held in `buf` (positions 1..172).
PrgEditEdit PrgEditMap(const PrgEditField& field, int value, const QByteArray& buf);

// The text of a value label for a slider value.
QString PrgEditLabelText(PrgLabel label, int value);

// ---- Fill ----
struct PrgEditShown {
    int value = 0;       // the list index (-1: no entry), check value or slider value
    bool inRange = true; // false: the stored value lies outside the control; the slider stands
                         // at its nearest end and its label shows the stored value
    QString label;
};
// What control `field` shows for the record in `buf`.
PrgEditShown PrgEditShow(const PrgEditField& field, const QByteArray& buf);

// One I/O row of the EFFECTS page (EffHScroll 4..7 with EffLab and EffLab1 of that index).
struct PrgEditIoRow {
    bool visible = true;
    QString caption;
    int lo = 0;
    int hi = 0;
    int reset = 0; // the value a change of placement gives the row
};
// Rows 4..7 for a placement list index (-1, a placement the list cannot show, lays the rows
// out as the placements other than PARALLEL 3).
std::array<PrgEditIoRow, 4> PrgEditIoLayout(int placement);

struct PrgEditView {
    QString caption;
    QString ext;  // "prg" or "pgg"
    QString name; // the name box
    std::vector<std::pair<const PrgEditField*, PrgEditShown>> fields; // in fill order
    std::array<int, MsBoxCount> msNumber{};  // boxes 1, 2: the multisample, -1 none
    std::array<QString, MsBoxCount> msText;  // boxes 1, 2
    int placement = 0;                       // the placement list's index, -1 none
    std::array<PrgEditIoRow, 4> io;
    std::array<bool, 2> dryWetEnabled{};     // FX 1, FX 2: a type is set
};
// What the editor shows for a buffer; nothing of it writes the buffer or sends.
PrgEditView PrgEditFillView(const QByteArray& buf);

// "Edit Program  " file name "." ext " / " the 16 name bytes as stored.
QString PrgEditCaptionOf(const QByteArray& buf);
// The name box's text: the name bytes up to a zero byte, trailing blanks removed, Latin-1.
QString PrgEditNameText(const QByteArray& buf);
// Writes `name` (Latin-1, at most 16 characters) as the record's name, blank padded.
void PrgEditNameStore(QByteArray& buf, const QString& name);
// A multisample box's text for multisample n: the number in three digits, two blanks and
// the first 10 characters of its name.
QString PrgEditMsText(int n);

} // namespace v40
