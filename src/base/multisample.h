#pragma once
// The 519 multisample names of the instrument, read at start from the data file
// "d40Multisample". The file holds 15-byte records without a header (record r fills entry
// r - 1: the number in three digits, the name in characters 4..13, two carried characters)
// and stores every byte scrambled: XORed with the next key byte of ByteShift7, which runs
// on through the whole file from MultisampleSeed.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace v40 {

constexpr int MultisampleCount = 519;
constexpr int MultisampleRecLen = 15;

// Start value of the key generator. It lies on the generator's longest cycle (217 steps),
// which never passes through 0, so every key byte changes the byte it scrambles.
constexpr uint8_t MultisampleSeed = 0xA5;

// One step of the 8-bit feedback shift register: every bit moves one place toward bit 0
// (bit 0 drops out) and bit 7 is refilled with bit 0 XOR bit 3 of the old value. Replaces
// `state` by its successor and returns it.
uint8_t ByteShift7(uint8_t& state);

// Scrambles or unscrambles a whole file image (XOR with the key stream is its own inverse).
QByteArray MultisampleScramble(const QByteArray& data);

// Entry m (0..518): 15 bytes, or empty when the file did not fill it.
inline std::array<QByteArray, MultisampleCount> MultisampleNames{};

// Fills MultisampleNames from a scrambled file image: whole records only, at most 519;
// entries the image does not fill become empty.
void MultisampleNamesFromImage(const QByteArray& image);

// Reads `path` (never creating it) and fills MultisampleNames; a missing or unreadable file
// leaves every entry empty. Returns false when the file could not be read.
bool MultisampleNamesRead(const QString& path);

} // namespace v40
