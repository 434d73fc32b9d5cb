#pragma once
// The arrangement file (.arr, also the factory banks "d40ArrA" and "d40ArrB"): a 32-byte
// header and 64 ArrRecords of 164 bytes, each with nine ArrTrackBlocks of 8 bytes; and the
// texts the windows and printed lists show for the fields.
#include "files/record.h"

#include <QString>

namespace v40 {

constexpr int ArrHeaderSize = 32;
constexpr int ArrRecordCount = 64;
constexpr int ArrTrackCount = 9;

// Track order t = 0..8.
enum ArrTrack : int {
    ArrTrackDrum, ArrTrackPerc, ArrTrackBass, ArrTrackAcc1, ArrTrackAcc2, ArrTrackAcc3,
    ArrTrackUpper1, ArrTrackUpper2, ArrTrackLower,
};

// Program banks of a track (byte +1), also the bank-select LSB of a program reference.
enum PrgBankCode : int {
    PrgBankAB = 0,
    PrgBankCD = 1,
    PrgBankE = 2,
    PrgBankUser = 3,
    PrgBankDrum = 4,
};

class ArrTrackBlock : public FixedRecord<8> {
public:
    using FixedRecord::FixedRecord;
    int program() const { return u8(0); }
    void setProgram(int v) { setU8(0, v); }
    int bank() const { return u8(1); }
    void setBank(int v) { setU8(1, v); }
    int volume() const { return u8(2); }
    void setVolume(int v) { setU8(2, v); }
    // 255 OFF, 0..14 L15..L1, 15 centre, 16..30 R1..R15, 31 the program's own pan.
    int pan() const { return u8(3); }
    void setPan(int v) { setU8(3, v); }
    // Send levels 0..9, 10 the program's own (PRG): effect C in the low nibble, D in the high.
    int sendC() const { return bits(4, 0, 4); }
    void setSendC(int v) { setBits(4, 0, 4, v); }
    int sendD() const { return bits(4, 4, 4); }
    void setSendD(int v) { setBits(4, 4, 4, v); }
    int octave() const { return s8(5); }
    void setOctave(int v) { setS8(5, v); }
    // 0 OFF, 1 INT, 2 EXT, 3 BOTH.
    int outputStatus() const { return bits(6, 0, 2); }
    void setOutputStatus(int v) { setBits(6, 0, 2, v); }
    // 0 PLAY, 1 MUTE, 2 SOLO.
    int trackStatus() const { return bits(6, 2, 2); }
    void setTrackStatus(int v) { setBits(6, 2, 2, v); }
    // 0..11 the wrap-around points 1..12, 255 the style's own (ORG).
    int wrapAround() const { return u8(7); }
    void setWrapAround(int v) { setU8(7, v); }

    // Checked: the factory program page (4..8 for banks A..E) and row 0..63 the track's
    // program names, or -1 for both when bank and program do not name a factory program.
    struct FactoryRef {
        int page;
        int row;
    };
    FactoryRef factoryProgram() const;
    // Checked: the user program 0..63 (bank 3) or drum kit 0..15 (bank 4), else -1.
    int userProgram() const;
    int drumKit() const;
};

// The switches of bytes 27 and 28.
enum class ArrSwitch {
    DynamicVelocity, TempoLock, Kbd1DampEnable, Kbd2DampEnable,
    ChordScanLow, ChordScanHigh, BassInversion, ChordHold, ChordLatch,
};

class ArrRecord : public FixedRecord<164> {
public:
    using FixedRecord::FixedRecord;
    // A record whose byte 0 is 00 is an empty slot.
    bool isEmpty() const { return u8(0) == 0; }
    QByteArray name() const { return text(0, 16); }
    void setName(const QByteArray& n) { setText(0, 16, n); }
    int styleNumber() const { return u8(17); }
    void setStyleNumber(int v) { setU8(17, v); }
    // 0 factory style, 1 user style.
    int styleBank() const { return u8(18); }
    void setStyleBank(int v) { setU8(18, v); }
    // Checked: the factory style 0..127 (bank 0) or user style 0..15 (bank 1), else -1.
    int factoryStyle() const;
    int userStyle() const;
    int variation() const { return u8(19); }
    void setVariation(int v) { setU8(19, v); }
    // Tempo in beats per minute (stored minus 30).
    int tempo() const { return u8(21) + 30; }
    void setTempo(int bpm) { setU8(21, bpm - 30); }
    int keyboardAssign() const { return u8(22); }
    void setKeyboardAssign(int v) { setU8(22, v); }
    int splitPoint() const { return u8(23); }
    void setSplitPoint(int v) { setU8(23, v); }
    bool ensembleOn() const { return bit(24, 7); }
    void setEnsembleOn(bool on) { setBit(24, 7, on); }
    int ensembleType() const { return bits(24, 0, 7); }
    void setEnsembleType(int v) { setBits(24, 0, 7, v); }
    int transpose() const { return s8(25); }
    void setTranspose(int v) { setS8(25, v); }
    int manualDrumKit() const { return u8(26); }
    void setManualDrumKit(int v) { setU8(26, v); }
    bool switchOn(ArrSwitch s) const;
    void setSwitch(ArrSwitch s, bool on);
    // Drum map of variation 1..4 (0 for another variation).
    int drumMap(int variation) const;
    void setDrumMap(int variation, int v);
    int kickDesignation() const { return u8(33); }
    void setKickDesignation(int v) { setU8(33, v); }
    int snareDesignation() const { return u8(34); }
    void setSnareDesignation(int v) { setU8(34, v); }
    int fill1() const { return u8(37); }
    void setFill1(int v) { setU8(37, v); }
    int fill2() const { return u8(38); }
    void setFill2(int v) { setU8(38, v); }
    // Track t = 0..8 (an empty block for another t; setTrack ignores it).
    ArrTrackBlock track(int t) const;
    void setTrack(int t, const ArrTrackBlock& block);
    // Effect 1 or 2 type (0 for another effect number).
    int effectType(int fx) const;
    void setEffectType(int fx, int v);
};

// Record n (0..63) of an arrangement image whose file offset 0 stands at position
// imageStart (1 for a file image, DocImagePos for a document); an empty record for n
// outside 0..63. Store writes only inside the image.
ArrRecord ArrRecordOf(const QByteArray& image, int n, int imageStart = 1);
void ArrRecordStore(QByteArray& image, int n, const ArrRecord& record, int imageStart = 1);

// --- texts -----------------------------------------------------------------------------
// Each gives "" for a value outside its list.
QString ArrKbdAssignText(int v);   // list 1: "FULL 1" .. "SPLIT 6"
QString ArrEnsembleText(int v);    // list 2: "Duet" .. "Reed Ens."
QString ArrDrumKitText(int v);     // list 3: "Dr11" .. "Dr18", "Dr21" .. "Dr28"
QString ArrFillText(int v);        // list 4: "OFF" .. "DOWN"
QString EffectTypeText(int v);     // list 5: "No Effect" .. "Delay/Rotary"
// "Effect 1 (Off)" for type 0, else "Effect 1 (" type ")"; fx 1 or 2.
QString ArrEffectLabel(int fx, int type);
QString ArrTrackName(int t);       // "Drum" .. "Lower"
QString ArrPanText(int v);         // "OFF", "L15".."L1", "CNT", "R1".."R15", "PRG"
QString ArrSendText(int v);        // "0".."9", "PRG"
QString ArrOutputText(int v);      // "OFF", "INT", "EXT", "BOTH"
QString ArrTrackStatusText(int v); // "PLAY", "MUTE", "SOLO"
QString ArrWrapText(int v);        // "1".."12", "ORG"
QString ArrVariationText(int v);   // "1".."4"
QString ArrSplitText(int note);    // note name of 36..96 ("C4" for 60)
// "11".."18" for user style 0..7, "21".."28" for 8..15.
QString UserStyleLabel(int u);
// A record's style: "A11".."B88" for a factory style, "11".."28" for a user style.
QString ArrStyleLabel(const ArrRecord& r);
// Bank letter of a track's program: "A".."E", "F" (user) or "Dr".
QString ArrTrackBankLetter(const ArrTrackBlock& t);
// Name (16 bytes) of a track's program: from the factory tables for banks 0, 1, 2 and 4, from
// record p of the companion program image (file offset 0 at prgImageStart) for bank 3; ""
// when bank or number name nothing.
QByteArray ArrTrackProgramName(const ArrTrackBlock& t, const QByteArray& prgImage, int prgImageStart = 1);

} // namespace v40
