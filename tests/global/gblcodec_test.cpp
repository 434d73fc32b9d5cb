// The global window's controls as values: what each control shows for a block, what choosing
// a value writes, and that a write touches only its own byte or bits.
#include "base/factorytables.h"
#include "global/gblcodec.h"

#include <gtest/gtest.h>
#include <map>

using namespace v40;

namespace {

using A = GblArray;

// A block of a pattern that differs in every byte and sets every bit somewhere.
GblBlock Pattern()
{
    // The step 37 is odd, so positions next to each other get different bytes. For example,
    // position 0 holds 11, position 1 holds 48, and position 7 holds 14 (7*37+11 = 270, and 270 &
    // 0xFF = 14).
    QByteArray b(GblBlock::Size, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return GblBlock(b);
}

GblBlock With(std::initializer_list<std::pair<int, int>> bytes)
{
    // The block is zero except at the offsets given. That is why each stored-value case depends
    // only on its one byte. A later pair for the same offset overwrites an earlier one.
    QByteArray b(GblBlock::Size, '\0');
    for (const auto& [off, v] : bytes)
        b[off] = static_cast<char>(v);
    return GblBlock(b);
}

// The values a control can take: every list index, both states, every slider step.
std::vector<int> ValuesOf(GblControl c)
{
    std::vector<int> values;
    // A list yields each item index from 0. A slider yields each integer from its minimum to its
    // maximum, both ends included. Any other control type is tried with just 0 and 1.
    switch (GblTypeOf(c)) {
    case GblControlType::List:
        for (int i = 0; i < GblListItems(c).size(); ++i)
            values.push_back(i);
        break;
    case GblControlType::Slider:
        for (int v = GblSliderMin(c); v <= GblSliderMax(c); ++v)
            values.push_back(v);
        break;
    default:
        values = {0, 1};
        break;
    }
    return values;
}

// The byte and the bits of it each control writes, as the page tables list them.
struct Place {
    int byte;
    int mask;
};

Place PlaceOf(GblControl c)
{
    // This map is keyed by GblCombo1 index and has no entry for index 4. If GblControls ever lists
    // GblCombo1(4), at() throws std::out_of_range and the test fails there. Bytes 2 and 213 are
    // shared by several controls, and each control has its own mask.
    static const std::map<int, Place> combo1 = {
        {0, {213, 0x0F}}, {1, {213, 0xF0}}, {2, {19, 0xFF}}, {3, {20, 0xFF}}, {5, {28, 0xFF}},
        {6, {5, 0xFF}}, {7, {21, 0xFF}}, {8, {6, 0xFF}}, {9, {22, 0xFF}}, {10, {3, 0xFF}},
        {11, {23, 0xFF}}, {12, {24, 0xFF}}, {13, {25, 0xFF}}, {14, {26, 0xFF}}, {15, {27, 0xFF}},
        {16, {2, 0x08}}, {17, {2, 0x10}}, {18, {2, 0x20}}, {19, {2, 0xC0}},
    };
    switch (c.array) {
    case A::GblHScroll1: return c.index == 0 ? Place{0, 0xFF} : Place{212, 0xFF};
    // Both GblOption1 indices share bit 0 of byte 2. The stored-value cases read them as opposite
    // views of that one bit.
    case A::GblOption1: return {2, 0x01};
    case A::GblCombo1: return combo1.at(c.index);
    case A::GblCheck1: return c.index == 0 ? Place{29, 0xFF} : c.index == 1 ? Place{222, 0x02} : Place{222, 0x01};
    case A::VScroll2: return {32 + c.index, 0xFF};
    // The operator[] of std::array does no bounds check, so only Combo3 indices 0 to 3 give a
    // place here.
    case A::Combo3: return Place{std::array{215, 218, 219, 220}[c.index], 0xFF};
    case A::HScroll3: return {216 + c.index, 0xFF};
    case A::Check3: return {221, 0xFF};
    }
    // This is reached only for an array not handled above. Byte -1 matches no position, so the
    // write test then requires every byte of the block to stay unchanged.
    return {-1, 0};
}

} // namespace

TEST(GblCodec, ThePagesHoldEveryControlOnce)
{
    const auto& all = GblControls();
    // The sum is 81. Each term is the number of indices PlaceOf handles for one array, for example
    // 19 GblCombo1 entries and 48 VScroll2 bytes at 32 to 79.
    EXPECT_EQ(all.size(), 2u + 2u + 19u + 3u + 48u + 4u + 2u + 1u);
    // Every pair with i < k is compared. A duplicate control is therefore reported, by name, once
    // for each pair it forms.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t k = i + 1; k < all.size(); ++k)
            EXPECT_FALSE(all[i] == all[k]) << GblControlName(all[i]).toStdString();
    EXPECT_EQ(GblControlName({A::GblCombo1, 6}), "GblCombo1(6)");
    EXPECT_EQ(GblControlName({A::VScroll2, 13}), "VScroll2(13)");
    // An array with a single control is named without an index.
    EXPECT_EQ(GblControlName({A::Check3, 0}), "Check3");

    const std::map<QString, int> sizes = {
        {"GblCombo1(0)", 5}, {"GblCombo1(1)", 5}, {"GblCombo1(2)", 8}, {"GblCombo1(3)", 8},
        {"GblCombo1(5)", 3}, {"GblCombo1(6)", 24}, {"GblCombo1(8)", 12}, {"GblCombo1(10)", 52},
        {"GblCombo1(15)", 52}, {"GblCombo1(16)", 2}, {"GblCombo1(19)", 3}, {"Combo3(0)", 7},
        {"Combo3(1)", 17}, {"Combo3(2)", 17}, {"Combo3(3)", 34},
    };
    // Only controls whose names appear in sizes are checked. Every other list may hold any number
    // of items.
    for (const GblControl c : all)
        if (const auto it = sizes.find(GblControlName(c)); it != sizes.end()) {
            EXPECT_EQ(GblListItems(c).size(), it->second) << it->first.toStdString();
        }
    EXPECT_EQ(GblListItems({A::GblCombo1, 1}), (QStringList{" L+2", " L+1", " U+0", " L-1", " L-2"}));
    EXPECT_EQ(GblListItems({A::Combo3, 0}).last(), " -3");
    EXPECT_EQ(GblListItems({A::Combo3, 3}).at(17), " Song Ch01");
    EXPECT_EQ(GblListItems({A::Combo3, 3}).last(), " Keyboard");
    EXPECT_EQ(GblListItems({A::GblCombo1, 13}).last(), "A/B FADER");
}

TEST(GblCodec, EveryValueWrittenIsShownAgainAndTouchesOnlyItsOwnBits)
{
    const GblBlock before = Pattern();
    for (const GblControl c : GblControls()) {
        const Place place = PlaceOf(c);
        for (const int v : ValuesOf(c)) {
            // Each write starts from a fresh copy of the pattern, so one value's write cannot hide
            // another's.
            GblBlock b = before;
            GblWrite(b, c, v);
            const std::string what = GblControlName(c).toStdString() + " = " + std::to_string(v);
            EXPECT_EQ(GblShow(b, c), v) << what;
            for (int i = 0; i < GblBlock::Size; ++i) {
                // Only the control's own byte gets a nonzero mask. On every other byte all eight
                // bits must match the pattern; for example, GblCombo1(16) may change only bit 0x08
                // of byte 2. The & 0xFF drops the high bits that ~mask sets in an int.
                const int mask = i == place.byte ? place.mask : 0;
                EXPECT_EQ(b.u8(i) & ~mask & 0xFF, before.u8(i) & ~mask & 0xFF) << what << ", byte " << i;
            }
        }
    }
}

TEST(GblCodec, StoredValuesShowAsThePagesSay)
{
    struct Case {
        GblControl c;
        int byte;
        int value;
        int shown;
    };
    // This is the list position of stored value 22, so the byte 3 case expects whatever position
    // the list gives that value.
    const int effect1 = GblParamPosition(22);
    // On byte 2, 0x89 has bits 0x80, 0x08 and 0x01 set. So mask 0x08 shows 1, masks 0x10 and 0x20
    // show 0, and the bits under 0xC0 read binary 10, which is 2. For 0x58, masks 0x08 and 0x10
    // show 1, and 0xC0 reads binary 01, which is 1. Signed bytes work the same way: 206 shows -50
    // (206 - 256), and 0xF6 shows -10.
    const Case cases[] = {
        {{A::GblHScroll1, 0}, 0, 40, 40},
        {{A::GblHScroll1, 0}, 0, 206, -50},
        {{A::GblHScroll1, 0}, 0, 100, 0},
        {{A::GblHScroll1, 1}, 212, 200, 0},
        {{A::GblOption1, 0}, 2, 0x89, 1},
        {{A::GblOption1, 1}, 2, 0x89, 0},
        {{A::GblCombo1, 16}, 2, 0x89, 1},
        {{A::GblCombo1, 17}, 2, 0x89, 0},
        {{A::GblCombo1, 18}, 2, 0x89, 0},
        {{A::GblCombo1, 19}, 2, 0x89, 2},
        {{A::GblOption1, 1}, 2, 0x58, 1},
        {{A::GblCombo1, 16}, 2, 0x58, 1},
        {{A::GblCombo1, 17}, 2, 0x58, 1},
        {{A::GblCombo1, 18}, 2, 0x58, 0},
        {{A::GblCombo1, 19}, 2, 0x58, 1},
        {{A::GblCombo1, 19}, 2, 0xC0, -1}, // Echo Back 3 has no entry
        {{A::GblCombo1, 10}, 3, 22, effect1},
        {{A::GblCombo1, 11}, 23, 35, 0},   // no entry holds 35: "OFF"
        {{A::GblCombo1, 15}, 27, 200, 0},
        {{A::GblCombo1, 2}, 19, 8, 0},
        {{A::GblCombo1, 5}, 28, 7, 0},     // 7 And 3 = 3: "Fingered1"
        {{A::GblCombo1, 5}, 28, 6, 2},
        {{A::GblCombo1, 6}, 5, 24, 0},
        {{A::GblCombo1, 9}, 22, 12, 0},
        {{A::GblCombo1, 0}, 213, 0x21, 1},
        {{A::GblCombo1, 1}, 213, 0x21, 0},
        {{A::GblCombo1, 0}, 213, 0xEF, 3},
        {{A::GblCombo1, 1}, 213, 0xEF, 4},
        {{A::GblCombo1, 0}, 213, 0x03, -1},  // nibbles 3..13 have no entry
        {{A::GblCombo1, 1}, 213, 0xD0, -1},
        {{A::GblCheck1, 0}, 29, 0xFE, 0},
        {{A::GblCheck1, 1}, 222, 0x02, 1},
        {{A::GblCheck1, 2}, 222, 0x02, 0},
        {{A::VScroll2, 0}, 32, 0xF6, -10},
        {{A::VScroll2, 47}, 79, 0x33, 0},
        {{A::Combo3, 0}, 215, 0xFE, 5},    // " -2"
        {{A::Combo3, 0}, 215, 7, 0},       // " 3"
        {{A::Combo3, 0}, 215, 0, 3},
        {{A::Combo3, 1}, 218, 0xFF, 0},
        {{A::Combo3, 1}, 218, 20, 1},
        {{A::Combo3, 2}, 219, 17, 0},
        {{A::Combo3, 3}, 220, 32, 33},     // " Keyboard"
        {{A::Combo3, 3}, 220, 40, 1},
        {{A::HScroll3, 0}, 216, 117, 0},
        {{A::HScroll3, 1}, 217, 5, 127},
        {{A::HScroll3, 1}, 217, 200, 127},
        {{A::Check3, 0}, 221, 3, 1},
    };
    // The byte 213 cases fit a nibble read as a signed value s with index = 2 - s. So 0x21 gives
    // low 1 → index 1 and high 2 → index 0, while 0xEF gives F (-1) → 3 and E (-2) → 4. On byte
    // 215, 0xFE (-2) → 5 and 0 → 3 fit index = 3 - s.
    for (const Case& k : cases)
        EXPECT_EQ(GblShow(With({{k.byte, k.value}}), k.c), k.shown)
            << GblControlName(k.c).toStdString() << " byte " << k.value;
}

TEST(GblCodec, ChoicesWriteTheStoredValues)
{
    GblBlock b = With({{213, 0x21}});
    // This writes F into the low nibble and keeps the high 2, so 0x21 becomes 0x2F.
    GblWrite(b, {A::GblCombo1, 0}, 3); // " U-1"
    EXPECT_EQ(b.u8(213), 0x2F);
    GblWrite(b, {A::GblCombo1, 1}, 4); // " L-2"
    EXPECT_EQ(b.u8(213), 0xEF);
    // Neither index -1 nor index 5, one past the five items, changes byte 213; it stays 0xEF.
    GblWrite(b, {A::GblCombo1, 1}, -1); // no entry chosen: nothing written
    GblWrite(b, {A::GblCombo1, 1}, 5);
    EXPECT_EQ(b.u8(213), 0xEF);

    // GblParamPosition turns stored value 53 into its list position, so writing that position
    // stores 53 back at byte 25.
    GblWrite(b, {A::GblCombo1, 13}, GblParamPosition(53)); // "A/B FADER" on controller C
    EXPECT_EQ(b.u8(25), 53);
    GblWrite(b, {A::GblCombo1, 10}, GblListItems({A::GblCombo1, 10}).indexOf("VARIATION UP"));
    EXPECT_EQ(b.u8(3), 19);
    // Index 6 stores -3 as the byte 0xFD, which matches the index = 3 - value rule the shown cases
    // fit.
    GblWrite(b, {A::Combo3, 0}, 6); // " -3"
    EXPECT_EQ(b.u8(215), 0xFD);
    GblWrite(b, {A::Combo3, 3}, GblListItems({A::Combo3, 3}).indexOf(" Song Ch01"));
    EXPECT_EQ(b.u8(220), 16);
    GblWrite(b, {A::Combo3, 1}, 0);
    // Index 0 of Combo3(1) stores 0xFF, the same byte that shows as 0.
    EXPECT_EQ(b.u8(218), 0xFF);
    GblWrite(b, {A::VScroll2, 5}, -10);
    EXPECT_EQ(b.u8(37), 0xF6);
    GblWrite(b, {A::GblHScroll1, 0}, -50);
    // -50 is stored as its two's complement byte, 206.
    EXPECT_EQ(b.u8(0), 206);
    // For GblOption1(1), choosing 1 clears bit 0. For GblOption1(0), choosing 1 sets it again. The
    // other bits of byte 2 are left alone.
    GblWrite(b, {A::GblOption1, 1}, 1); // "-" chosen
    EXPECT_EQ(b.u8(2) & 1, 0);
    GblWrite(b, {A::GblOption1, 0}, 1);
    EXPECT_EQ(b.u8(2) & 1, 1);
}

TEST(GblCodec, ValueLabelsAndResetUserScale)
{
    EXPECT_EQ(GblValueText({A::GblHScroll1, 0}, -12), "-12");
    EXPECT_EQ(GblValueText({A::GblHScroll1, 1}, 0), "Normal");
    EXPECT_EQ(GblValueText({A::GblHScroll1, 1}, 64), "64");
    EXPECT_EQ(GblValueText({A::VScroll2, 3}, 50), "50");
    // Note names count octaves from -1, with 60 as C4. So 0 is C-1 and 127 is G9.
    EXPECT_EQ(GblValueText({A::HScroll3, 0}, 60), "C4");
    EXPECT_EQ(GblValueText({A::HScroll3, 1}, 127), "G9");
    EXPECT_EQ(GblValueText({A::HScroll3, 0}, 0), "C-1");

    const GblBlock before = Pattern();
    GblBlock b = before;
    // Scale 2 clears the twelve bytes 56 to 67, which lie inside the VScroll2 bytes 32 to 79, and
    // touches nothing else.
    GblResetUserScale(b, 2);
    for (int i = 0; i < GblBlock::Size; ++i)
        EXPECT_EQ(b.u8(i), i >= 56 && i <= 67 ? 0 : before.u8(i)) << i;
    // Indices 4 and -1 are applied to the already reset block. Only byte 68, the byte just after
    // scale 2's range, is checked afterwards.
    GblResetUserScale(b, 4);
    GblResetUserScale(b, -1);
    EXPECT_EQ(b.u8(68), before.u8(68));
}
