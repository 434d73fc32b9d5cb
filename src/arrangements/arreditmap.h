#pragma once
// The arrangement editor's fields as pure functions over the edit buffer (arredit.h): what
// every control shows for a buffer (the fill), what one edit of a control writes and sends
// (one table for all the editor's fields), the live mute and solo of the tracks, what a
// style or program pick writes, and the store-back into an arrangement document. The window
// (frmEditArr) only applies what these return.
#include "arrangements/arredit.h"
#include "files/arrrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace v40 {

// ---- Controls ----
// The editor's edit controls, named as the window's control arrays.
enum class ArrEditCtl {
    Combo1,   // general lists 0..9 (5 is the variation selector of the drum map)
    Combo2,   // track lists: 6t + kind (0 C send, 1 D send, 2 octave, 3 out status 1,
              // 4 out status 2, 5 wrap-around)
    Check1,   // switches 0..8, 9 ensemble on
    HScroll1, // 0 split point, 1 drum map
    VScroll1, // 0 tempo, 1 + 2t volume, 2 + 2t pan
    EffCombo, // effect 1 and 2 type
};

constexpr int ArrEditCombo1Count = 10;
constexpr int ArrEditCheck1Count = 10;
constexpr int ArrEditTrackCombos = 6;
constexpr int ArrEditText1Count = 20; // 0 name, 1 style, 2 + 2t program, 3 + 2t bank
constexpr int ArrEditVariationCombo = 5;

// The entries of the lists (entry index from 0).
QStringList ArrEditCombo1Entries(int index);
QStringList ArrEditCombo2Entries(int kind);
QStringList ArrEditEffectEntries();

// Slider ranges; the first value stands at the top (vertical) or left (horizontal).
struct ArrEditRange {
    int first;
    int last;
};
ArrEditRange ArrEditVScrollRange(int index);
ArrEditRange ArrEditHScrollRange(int index);

// ---- Fill ----
// -1 in a list index: no entry selected (the list cannot show the stored byte).
struct ArrEditTrackView {
    QString program; // the 16-character name as found
    QString bank;    // "A 11", "F 25", "Dr 16", or "" without a name
    int volume = 0;
    QString volumeLabel;
    int pan = 0;
    QString panLabel;
    std::array<int, ArrEditTrackCombos> combo{};
};

struct ArrEditView {
    QString caption;
    QString name;
    QString style;
    QString styleLabel;
    std::array<int, ArrEditCombo1Count> combo1{};
    std::array<bool, ArrEditCheck1Count> check1{};
    int tempo = 0;
    QString tempoLabel;
    int split = 0;
    QString splitLabel;
    int drumMap = 0; // of variation 1
    QString drumMapLabel;
    std::array<int, 2> effect{};
    std::array<QString, 2> effectLabel;
    std::array<ArrEditTrackView, 9> tracks;
};

// What the editor shows for a buffer. A byte out of its field's range shows the value the
// editor gives in its place: tempo 40, split 60 (C4), Fill and manual drum kit entry 0,
// transpose " +11", effect Off, volume 100, pan "CNT", a send nibble above 10 as "PRG" (the
// whole byte taken as 10), octave "  0", out status BOTH and PLAY, wrap-around " 12". The
// fields without such a value (keyboard assign, variation, kick, snare, ensemble type) show
// no entry, and the drum map's slider stands at its nearest end while its label shows the
// byte. Showing never writes: the buffer keeps the byte until the user edits the field.
ArrEditView ArrEditFillView(const QByteArray& buf);

// The editor's style label for the record's style: "Style (A11)" .. "Style (B88)" for a
// factory style, "Style (U11)" .. "Style (U28)" for a user style, else "Style".
QString ArrEditStyleLabel(const ArrRecord& r);

// "Edit Arrangement  " & the source file name (24 characters at most) & ".arr / " & `name`.
QString ArrEditCaptionOf(const QByteArray& buf, const QString& name);

// The name field's text for the buffer: the 16 name bytes up to the first zero byte,
// trailing blanks removed, as Latin-1.
QString ArrEditNameText(const QByteArray& buf);
// The buffer with `name` (Latin-1, at most 16 characters) written as its name, blank padded.
void ArrEditNameStore(QByteArray& buf, const QString& name);

// The note name of the split label: the letter, the octave, then "#" (60 "C4", 61 "C4#").
QString ArrEditNoteName(int note);

// ---- Edits ----
struct ArrEditEdit {
    int pos = 0;      // buffer position written; 0 when the edit writes nothing
    int byte = 0;     // the new byte at pos (the bits of other fields kept)
    int param = -1;   // the arrangement parameter sent; -1 when nothing is sent
    int value = 0;    // its value
    int negFlag = 0;  // 1 for a negative value
    QString label;    // the new text of the control's value label, when it has one
};

// The edit of control `ctl`(index) to `value` (a list entry, a check value 0/1 or a slider
// value) on the buffer `buf`. `variation` is the entry of the drum map's variation selector.
ArrEditEdit ArrEditMap(ArrEditCtl ctl, int index, int value, const QByteArray& buf, int variation = 0);

// ---- Mute and solo ----
// Live on the instrument, never stored: the flags of the nine tracks for the whole run.
inline std::array<int, 9> ArrTrkMute{};
inline std::array<int, 9> ArrTrkSolo{};

enum class ArrButtonColour { Face, Mute, Solo };
struct ArrButtonPaint {
    bool solo; // the S button (else the M button)
    int track;
    ArrButtonColour colour;
};
struct ArrParamMsg {
    int param;
    int value;
};
struct ArrMuteSoloResult {
    std::vector<ArrButtonPaint> paint;
    std::vector<ArrParamMsg> send;
};
// The M or S button of track t clicked: the new flags, the buttons to repaint and the mute
// parameters to send, in order.
ArrMuteSoloResult ArrMuteClick(int t);
ArrMuteSoloResult ArrSoloClick(int t);

// ---- Picks ----
struct ArrStylePick {
    bool ok = false;
    int number = 0;
    int bank = 0;
    QString text;  // the style field
    QString label; // "Style (B23)"
};
// Row r of a style list whose document is `doc` (kinds 17, 18, 23; not the separator rows
// of kind 23). ok false for another kind or a row outside the list.
ArrStylePick ArrEditStyPick(int r, const QByteArray& doc);

struct ArrProgramPick {
    bool ok = false;
    int program = 0;
    int bank = 0;
    QByteArray name; // 16 bytes, blank padded
    QString bankText; // "D  14": the letter, two blanks and the row label
};
// Row r of a program list whose document is `doc` (kinds 4..10, 21, 22). ok false for
// another kind, a row outside the list or an empty program record.
ArrProgramPick ArrEditPrgPick(int r, const QByteArray& doc);

// ---- Store-back ----
// Writes the record of the buffer over record (buffer position 326) of an arrangement
// document and marks the document modified. False, with nothing changed, for a read-only
// document (or a buffer whose index names no record).
bool ArrEditStoreInto(QByteArray& doc, const QByteArray& buf);

} // namespace v40
