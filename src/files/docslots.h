#pragma once
// Window numbers and the open-document tables (base/winstate.h): the first free number
// of each family, the numbers a command holds while its dialog is open, whether a file is
// open already, the window of a file name, and where a song starts in a backing-sequence
// document. None of them opens or changes a window; path comparisons are exact and
// case-sensitive, on the full path without extension.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace v40 {

// The lowest number 1..8 whose busy mark is 0, else 0. They only look. An arrangement file
// window never takes the number of a row still waiting for the start to reopen it
// (ArrRowAwaitsReopen).
int ArrUSlotFree();
// The lowest number no arrangement file window holds, whether a row waiting to be reopened
// is marked there or not (for the reopening itself), else 0.
int ArrSlotUnheld();
int StyUNSlotFree();
int PrgUNSlotFree();
// True while row n of ArrDocTab waits for the start's reopening (ArrRowsAwaitReopen): marked
// open, its number held by no window.
bool ArrRowAwaitsReopen(int n);
// The lowest n in 1..8 whose BsqDocTab row is closed (State 0 or a blank), else 0.
int BsqSlotFree();
// Sets GblSlot to the lowest n in 1..8 whose GblDocTab row is closed, or 0; returns it.
int GblSlotFree();

// The window numbers a command holds while it waits on a dialog. The dialog's event loop runs
// the other windows' timers, which may open windows meanwhile (the database editor's Open, an
// arrangement window's Show Prog): a number that was only free would be taken twice; and a
// command that needs two numbers takes the second while holding the first. Each number taken
// is marked busy in `marks` (ArrSlotUsed, StySlotUsed, PrgSlotUsed) at once; every one still
// held when the holder goes is free again, unless keep() has handed them to the windows
// opened, and `givenBack` then runs (the family's Open commands, which a window opened
// meanwhile may have disabled, are available again).
class HeldNumbers {
public:
    explicit HeldNumbers(std::array<int16_t, 9>& marks, std::function<void()> givenBack = {})
        : marks_(marks), givenBack_(std::move(givenBack))
    {
    }
    ~HeldNumbers();
    HeldNumbers(const HeldNumbers&) = delete;
    HeldNumbers& operator=(const HeldNumbers&) = delete;

    // Holds the number n (1..8, at most two of them); false for 0 (none was free).
    bool take(int n);
    // The k-th number held (0, 1).
    int operator[](int k) const { return held_[k]; }
    // The windows hold their numbers now: nothing is given back.
    void keep() { held_ = {}; }

private:
    std::array<int16_t, 9>& marks_;
    std::function<void()> givenBack_;
    std::array<int, 2> held_{};
    int count_ = 0;
};

// 1 when a row 1..8 of the family is open (State 1 or 2) with this path, or (arrangement,
// style and program files) an open new window of the family was saved under it by Save As
// (ArrNewPath, StyNewPath, PrgNewPath); else 0. Rows 9 are not searched: a file shown in a
// user window does not count as open.
int ArrDocIsOpen(const QString& path);
int StyDocIsOpen(const QString& path);
int PrgDocIsOpen(const QString& path);
int BsqDocIsOpen(const QString& path);
// The same over GblDocTab rows 1..8; a path whose fourth character from the end is "." loses
// its extension first.
int GblDocIsOpen(const QString& path);

// The lowest n in 1..8 whose row is open (State above 0) and whose file name (without
// folder) equals `name`; else 0.
int ArrDocSlotOfName(const QString& name);
int StyDocSlotOfName(const QString& name);

// The 1-based position, in the file image of a backing-sequence document (the document
// less its 270-byte header), where song n (0..9) starts: 2339 + 16 x (its first track index
// - the first index of song 0). Wide enough for any image of up to 90000 bytes.
qint64 BsqDocSongOffset(const QByteArray& doc, int n);

} // namespace v40
