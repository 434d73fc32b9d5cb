#pragma once
// The settings file "Varudor40.ini": 50 records of 250 bytes that keep the options, the
// language, the MIDI devices and channels, the keyboard settings, the window layout and
// sizes, the last folders, the open documents, the recent files, the instrument's global
// block and the names last sent to the instrument.
//
// The codec works on the whole file image and has no window: SettingsDecode fills the
// settings state (base/winstate.h, midi/midistate.h, the language) from an image,
// SettingsEncode builds an image from the state. Reading never stops half-way: a value
// out of its range falls back to its default and the rest is still read.
//
// Layout (record r, character c, both 1-based; a word is high byte first; a position word
// holds Top or Left + 16000):
//   1      signature, options, devices, language, keyboard bytes, mode, window layout
//          (kinds 1..18, 32, 34 in 9-byte groups from 51), AutoPrgNum, MIDI channels
//   2      natural sizes of kinds 2..38 (Height, Width words from 26)
//   3, 4   LastDir, LastPrgDir
//   5      not used (never written)
//   6..13  PrgDocTab 1..8        14..21  ArrDocTab 1..8     22..29  not used
//   30, 31 GblText (only written when GblDataPresent is 1)
//   32..39 BsqDocTab 1..8        40..47  RecentFiles 1..8
//   48     ArrDocTab 9           49      PrgDocTab 9        50      loaded names
#include <QByteArray>
#include <QString>

namespace v40 {

constexpr int SettingsRecLen = 250;
constexpr int SettingsRecCount = 50;
constexpr int SettingsImageSize = SettingsRecLen * SettingsRecCount;

// The first 9 bytes of record 1 of every settings file this program writes.
inline const QByteArray SettingsSig = QByteArrayLiteral("Varudor40");

// Record n (1..50) of an image: 250 bytes, or empty when the image ends before it.
QByteArray SettingsRecord(const QByteArray& image, int n);

// True when record 1 of the image begins with SettingsSig.
bool SettingsHasSignature(const QByteArray& image);

// Sets every value the settings file keeps, and the document and layout tables, to its
// first-run default: options off (status line shown), no MIDI devices, thru off, mode ARR
// PLAY, default channels and keyboard bytes, main window maximised, channel index 1 for the
// program lists and program rows 1..8, every document row closed with a blank path, no
// recent files, empty folders and names, no global block. The language is left alone.
void SettingsSetDefaults();

// Decodes an image that carries the signature into the settings state. Records the image
// does not hold leave their values as they were (call SettingsSetDefaults first). Returns
// true when record 1 names a language (1 Italian, 2 English), which is then set; any other
// language byte leaves the language to be asked and sets nothing.
bool SettingsDecode(const QByteArray& image);

// Encodes the state into a complete image. `previous` is the file's former content (may be
// empty or short): the characters of record 1 that hold no setting, records 5 and 22..29,
// and records 30 and 31 when GblDataPresent is not 1, keep its bytes (zero where it had
// none). Positions are limited to -16000..16000 and sizes to 0..32767 as they are written.
QByteArray SettingsEncode(const QByteArray& previous);

enum class SettingsIo {
    Ok,
    Missing,  // reading: there is no settings file
    ReadOnly, // writing: the file or its folder may not be written
    Failed,   // any other error (retried a few times first)
};

// Reads the whole file into `image` (at most 50 records). Never creates a file.
SettingsIo SettingsFileRead(const QString& path, QByteArray& image);

// Writes `image` through a temporary file in the same folder renamed over the target, so a
// failed write leaves the old file whole; the old file's permissions are kept and a
// symbolic link is written at its destination.
SettingsIo SettingsFileWrite(const QString& path, const QByteArray& image);

// The main window's exit: reads the file back, encodes the state over it and writes it.
SettingsIo SettingsSave(const QString& path);

} // namespace v40
