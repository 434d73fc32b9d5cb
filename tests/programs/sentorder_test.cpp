// What the output queue merges or drops never leaves the instrument in another state than
// sending every message in the order handed over would. The editors' messages are made by
// the program's own senders (program and performance editors, arrangement editor, global
// window, mode changes, selects, dumps, notes) and recorded with their tags; the recorded
// messages are then handed to an output queue behind a dump that is leaving, on a fake clock,
// and what leaves is applied to a model of the instrument's memory.
#include "files/filemagic.h"
#include "files/windoc.h"
#include "files/prgrecord.h"
#include "midi/docs.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/midioutqueue.h"
#include "programs/perfedit.h"
#include "programs/prgedit.h"
#include "programs/prgeditmap.h"
#include "support/midifixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace v40;
using v40::test::MidiCall;

namespace {

constexpr int64_t Ms = 1000;
constexpr int KindGblFile = 25;

struct Handed {
    MidiMsgKind kind;
    QByteArray bytes;
    MidiValueTag tag;
};

// The instrument's memory as far as the order of messages matters: every parameter change
// writes a cell named by what the parameter means at that moment (the mode, the selects,
// the oscillator selected and the oscillator mode for an oscillator's parameter, an
// effect's type for its values, the placement for the I/O rows); a dump overwrites its
// block; mode changes and selects set the state the later messages are read in. A style
// group is taken in the mode of its time and changes what every later select, controller
// and parameter change reads (an arrangement reads its user style).
class Instrument {
public:
    void apply(const QByteArray& m)
    {
        if (m.isEmpty() || m[0] == '\0')
            return; // a pause
        const auto byte = [&m](int i) { return i < m.size() ? static_cast<uint8_t>(m[i]) : 0; };
        const uint8_t status = byte(0);
        if (status != 0xF0) {
            if ((status & 0xF0) == 0xB0 || (status & 0xF0) == 0xC0)
                selects_[status & 0x0F] += QByteArray::number(styleGroups_) + ':' + m.toHex() + ' ';
            return; // notes leave nothing behind
        }
        const std::string context = "mode " + std::to_string(mode_) + " styles " + std::to_string(styleGroups_)
                                    + " selects " + selectsText();
        switch (byte(4)) {
        case SysExModeChange:
            mode_ = byte(5);
            break;
        case SysExPrgParamChange: {
            const int aa = byte(5);
            const int bb = byte(6);
            const int value = byte(7) | byte(8) << 7;
            if (aa == 2 && bb == 0) {
                oscSelected_ = value;
                break;
            }
            const auto cell = [&](int a, int b) { return "P " + context + " " + std::to_string(a) + "," + std::to_string(b); };
            std::string name = cell(aa, bb);
            if (OscParams().count({aa, bb}))
                name += " osc " + std::to_string(oscSelected_) + " in mode " + cells_[cell(1, 0)];
            if (aa == 17 || aa == 19 || aa == 20) {
                const bool second = aa == 20 || (aa == 17 && bb >= 2);
                name += " type " + cells_[cell(16, second ? 2 : 0)];
            }
            if (aa == 18 && bb != 0)
                name += " placement " + cells_[cell(18, 0)];
            cells_[name] = std::to_string(value);
            break;
        }
        case SysExArrParamChange: {
            const int param = byte(5);
            std::string name = "A " + context + " " + std::to_string(param);
            if (param == 7 || param == 9)
                name += " type " + cells_["A " + context + " " + std::to_string(param - 1)];
            cells_[name] = std::to_string(byte(6) | byte(7) << 7);
            break;
        }
        case SysExGblDump:
            cells_["global block"] = m.toHex().toStdString();
            break;
        case SysExStyGrpDump:
            ++styleGroups_;
            cells_["style group " + std::to_string(styleGroups_)] = context + " " + m.toHex().toStdString();
            break;
        default:
            // A program bank: the programs and what was edited of them.
            for (auto it = cells_.begin(); it != cells_.end();)
                it = it->first.rfind("P ", 0) == 0 ? cells_.erase(it) : std::next(it);
            cells_["bank"] = m.toHex().toStdString();
            break;
        }
    }
    std::string state() const
    {
        std::string out = "mode " + std::to_string(mode_) + ", osc " + std::to_string(oscSelected_) + ", selects " +
                          selectsText() + "\n";
        for (const auto& [name, value] : cells_)
            out += name + " = " + value.substr(0, 24) + "\n";
        return out;
    }

    // The program parameters that belong to the selected oscillator.
    static const std::set<std::pair<int, int>>& OscParams()
    {
        static const std::set<std::pair<int, int>> params = [] {
            std::set<std::pair<int, int>> s;
            for (const PrgEditField& f : PrgEditFields())
                if (f.selectOsc && f.a >= 0)
                    s.insert({f.a, f.b});
            return s;
        }();
        return params;
    }

private:
    std::string selectsText() const
    {
        std::string out;
        for (const auto& [channel, bytes] : selects_)
            out += std::to_string(channel) + ":" + bytes.toStdString();
        return out;
    }

    int mode_ = -1;
    int oscSelected_ = -1;
    int styleGroups_ = 0;
    std::map<int, QByteArray> selects_;
    std::map<std::string, std::string> cells_;
};

std::string stateAfter(const std::vector<QByteArray>& messages)
{
    Instrument instrument;
    for (const QByteArray& m : messages)
        instrument.apply(m);
    return instrument.state();
}

struct SentOrder : test::MidiFixture {
    QByteArray savedBuf;
    std::array<PerfRowState, PerfRowCount> savedRows{};

    void SetUp() override
    {
        MidiFixture::SetUp();
        savedBuf = PrgEditBuf;
        savedRows = PerfRowStates;
        openDevices();
        CurOsc = 1;
    }
    void TearDown() override
    {
        PrgEditBuf = savedBuf;
        PerfRowStates = savedRows;
        PrgEditChanged = false;
        CurOsc = 1;
        MidiFixture::TearDown();
    }

    // The messages the senders handed over so far, with their tags; the log is emptied.
    std::vector<Handed> handed()
    {
        std::vector<Handed> out;
        for (const test::MidiCallRecord& r : midi.log()) {
            if (r.call == MidiCall::OutShortMsg)
                out.push_back({MidiMsgKind::Short, r.bytes, {}});
            else if (r.call == MidiCall::OutLongMsg)
                out.push_back({MidiMsgKind::Long, r.bytes, r.tag});
        }
        midi.clearLog();
        return out;
    }

    // ---- The editors' sends, as their windows make them ----

    // A control of the program editor (PrgEditApply): PROGRAM mode for the BASIC and
    // oscillator pages, the oscillator's select when the field has one, the change.
    static void programField(const PrgEditField& f, int value)
    {
        if (f.page != PrgPage::Effects)
            TxModePrg();
        if (f.selectOsc)
            PrgEditOscSelect(f.osc);
        TxPrgParam(f.a, f.b, value);
    }
    // A new effect placement (EffCombo_Click): each I/O row of the new placement with its
    // reset value, then the placement.
    static void placement(int index)
    {
        const std::array<PrgEditIoRow, 4> rows = PrgEditIoLayout(index);
        for (int r = 0; r < 4; ++r) {
            if (!rows[r].visible)
                continue;
            const PrgEditField* field = PrgEditFieldOf(PrgCtl::EffHScroll, 4 + r, index == PlacementParallel3);
            ASSERT_TRUE(field);
            TxPrgParam(field->a, field->b, rows[r].reset);
        }
        const PrgEditField* field = PrgEditFieldOf(PrgCtl::EffCombo, EffPlacementCombo);
        ASSERT_TRUE(field);
        TxPrgParam(field->a, field->b, index);
    }
    static const PrgEditField& fieldOf(PrgCtl ctl, int index, bool parallel3 = false)
    {
        const PrgEditField* field = PrgEditFieldOf(ctl, index, parallel3);
        EXPECT_TRUE(field);
        return *field;
    }
    static void globalDump(int window, int value)
    {
        QByteArray image = test::Pattern(GblFileSize, window);
        image[40] = static_cast<char>(value);
        ASSERT_TRUE(TxGblDump(test::Doc(KindGblFile, image, HdrWinNo, window)));
    }
    static void bankDump(int seed)
    {
        MidiHdr = SysExFrame(SysExPrgBankDump, SysExPacked(test::Pattern(600, seed)));
        MidiTxSysEx();
    }
    // A style group of a Load Styles run, as TxSty sends it with the run's number.
    static void styleGroup(uint64_t transfer, int seed)
    {
        MidiHdr = SysExFrame(SysExStyGrpDump, SysExPacked(test::Pattern(700, seed)));
        MidiHdrTag.transfer = transfer;
        MidiHdrTag.restMicros = 1000 * Ms; // the arrangement window's pause between groups
        MidiTxSysEx();
    }
};

// Hands the messages to a queue behind a dump that is leaving (1.28 s on the wire), each at
// its time, running the queue's sender on a fake clock; returns the messages as they left,
// whole, and, when `ends` is given, when each of them had left the wire.
std::vector<QByteArray> throughQueue(const std::vector<Handed>& messages, const std::vector<int64_t>& times,
                                     std::vector<int64_t>* ends = nullptr)
{
    MidiOutQueue queue;
    int64_t now = 0;
    std::vector<QByteArray> left;
    QByteArray leaving;
    const auto runUntil = [&](int64_t until) {
        for (;;) {
            const MidiQueueStep step = queue.next(now);
            if (step.kind == MidiQueueStep::WaitUntil && step.untilMicros <= until) {
                now = step.untilMicros;
            } else if (step.kind == MidiQueueStep::Write) {
                leaving += step.piece.bytes;
                if (step.piece.lastOfMessage) {
                    left.push_back(leaving);
                    leaving.clear();
                    if (ends)
                        ends->push_back(now + step.piece.bytes.size() * MidiWireMicrosPerByte);
                }
                queue.written(step.piece, 0);
            } else {
                now = until == INT64_MAX ? now : std::max(now, until);
                return;
            }
        }
    };
    QByteArray backlog(4000, char(0x11));
    backlog[0] = char(0xF0);
    backlog[backlog.size() - 1] = char(0xF7);
    queue.push(now, MidiMsgKind::Long, backlog);
    for (size_t i = 0; i < messages.size(); ++i) {
        runUntil(times[i]);
        queue.push(now, messages[i].kind, messages[i].bytes, messages[i].tag);
    }
    runUntil(INT64_MAX);
    EXPECT_FALSE(queue.takeFailures().any());
    EXPECT_EQ(queue.droppedMessages(), 0);
    EXPECT_EQ(left.front(), backlog);
    left.erase(left.begin());
    if (ends && !ends->empty())
        ends->erase(ends->begin());
    return left;
}

// Hand-over times one every 0 to `spacingMax` us, now and then after a rest of `rest`.
std::vector<int64_t> handTimes(size_t count, std::mt19937& rng, int64_t spacingMax, int64_t rest)
{
    std::uniform_int_distribution<int64_t> spacing(0, spacingMax);
    std::uniform_int_distribution<int> restNow(0, 40);
    std::vector<int64_t> times;
    int64_t t = 0;
    for (size_t i = 0; i < count; ++i) {
        t += restNow(rng) == 0 ? rest : spacing(rng);
        times.push_back(t);
    }
    return times;
}

std::vector<QByteArray> inOrder(const std::vector<Handed>& messages)
{
    std::vector<QByteArray> out;
    for (const Handed& m : messages)
        out.push_back(m.bytes);
    return out;
}

std::string listed(const std::vector<QByteArray>& messages)
{
    std::string out;
    for (const QByteArray& m : messages)
        if (!m.isEmpty() && m[0] != '\0')
            out += m.toHex(' ').toStdString() + "\n";
    return out;
}

} // namespace

TEST_F(SentOrder, TheCasesThatOvertookAChangeOfMeaningEndAsSentInOrder)
{
    // Each case is handed over behind a dump that is leaving; the instrument must end as if
    // every message had been sent in order.
    struct Case {
        const char* name;
        std::function<void()> sends;
    };
    const std::vector<Case> cases = {
        {"placement PARALLEL 3, then one step of FX 1 Return L",
         [] {
             placement(PlacementParallel3);
             programField(fieldOf(PrgCtl::EffHScroll, 4, true), 6);
         }},
        {"an effect value, the effect's type, the value again",
         [] {
             programField(fieldOf(PrgCtl::EffHScroll, 1), 3);
             TxPrgParam(16, 0, 37);
             programField(fieldOf(PrgCtl::EffHScroll, 1), 7);
         }},
        {"the oscillator mode between two changes of an oscillator 2 slider",
         [] {
             programField(fieldOf(PrgCtl::OscHScroll, 40 + 9), 30);
             programField(fieldOf(PrgCtl::BasCombo, 2), 1);
             programField(fieldOf(PrgCtl::OscHScroll, 40 + 9), 31);
         }},
        {"two global windows: dumps handed 3, 5, 7",
         [] {
             globalDump(1, 3);
             globalDump(2, 5);
             globalDump(1, 7);
         }},
        {"an arrangement's effect switch around its type",
         [] {
             TxArrParam(7, 1, 0);
             TxArrParam(6, 12, 0);
             TxArrParam(7, 0, 0);
         }},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.sends();
        const std::vector<Handed> messages = handed();
        const std::vector<QByteArray> left = throughQueue(messages, handTimes(messages.size(), rng, 0, 0));
        EXPECT_EQ(stateAfter(left), stateAfter(inOrder(messages))) << "left:\n" << listed(left);
    }
}

TEST_F(SentOrder, RandomEditsBehindABacklogEndAsSentInOrder)
{
    // The editors' sends drawn at random, with a few seeds; what is drawn often changes few
    // values, so the queue finds much to merge.
    std::vector<const PrgEditField*> oscFields;
    for (const int k : {0, 9, 12, 40 + 0, 40 + 9})
        oscFields.push_back(&fieldOf(PrgCtl::OscHScroll, k));
    const std::vector<const PrgEditField*> basicFields = {&fieldOf(PrgCtl::BasCombo, 2), &fieldOf(PrgCtl::BasHScroll, 0),
                                                          &fieldOf(PrgCtl::BasHScroll, 10)};
    const std::vector<const PrgEditField*> effectFields = {
        &fieldOf(PrgCtl::EffCombo, 0),    &fieldOf(PrgCtl::EffCombo, 2),        &fieldOf(PrgCtl::EffHScroll, 0),
        &fieldOf(PrgCtl::EffHScroll, 1),  &fieldOf(PrgCtl::EffHScroll, 3),      &fieldOf(PrgCtl::EffHScroll, 4, true),
        &fieldOf(PrgCtl::EffHScroll, 5),  &fieldOf(PrgCtl::EffHScroll, 6, true), &fieldOf(PrgCtl::EffCheck, 0)};
    const std::vector<int> arrParams = {0, 2, 6, 7, 8, 9, 15, 25};

    size_t handedCount = 0;
    size_t leftCount = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        // The performance editor works on the program in the buffer: DOUBLE in half the runs.
        PrgEditBuf[static_cast<int>(PrgField::OscMode)] = static_cast<char>(seed % 2);
        PerfRowStates = {};
        for (int action = 0; action < 80; ++action) {
            const int what = pick(100);
            if (what < 25) {
                programField(*oscFields[pick(static_cast<int>(oscFields.size()))], pick(4));
            } else if (what < 31) {
                programField(*basicFields[pick(static_cast<int>(basicFields.size()))], pick(3));
            } else if (what < 49) {
                programField(*effectFields[pick(static_cast<int>(effectFields.size()))], pick(4));
            } else if (what < 51) {
                placement(pick(4));
            } else if (what < 52) {
                TxModePrg();
                PrgEditOscSelect(1 + pick(2));
            } else if (what < 74) {
                const int row = pick(3) == 0 ? PerfBalanceRow : pick(3);
                pick(2) == 0 ? PerfStepUp(row) : PerfStepDown(row);
            } else if (what < 91) {
                TxArrParam(arrParams[pick(static_cast<int>(arrParams.size()))], pick(3), 0);
            } else if (what < 95) {
                globalDump(1 + pick(2), pick(4));
            } else if (what < 96) {
                pick(2) == 0 ? TxModeArrPlay() : TxModeGbl();
            } else if (what < 97) {
                TxArrSelect(pick(2), 19);
            } else if (what < 98) {
                bankDump(pick(3));
            } else {
                TxNoteOn(0, 60, 100);
            }
        }
        const std::vector<Handed> messages = handed();
        const std::string expected = stateAfter(inOrder(messages));
        // Handed all at once, a few milliseconds apart, or now and then after a rest.
        for (const auto& [spacing, rest] : {std::pair<int64_t, int64_t>{0, 0}, {3 * Ms, 400 * Ms}}) {
            const std::vector<QByteArray> left = throughQueue(messages, handTimes(messages.size(), rng, spacing, rest));
            ASSERT_EQ(stateAfter(left), expected) << "handed:\n" << listed(inOrder(messages)) << "left:\n" << listed(left);
            for (const Handed& m : messages)
                handedCount += m.kind == MidiMsgKind::Short || !IsWirePause(m.bytes) ? 1 : 0;
            leftCount += left.size();
        }
    }
    // The queue did merge (pauses count on neither side: they leave nothing on the wire).
    EXPECT_LT(leftCount, handedCount * 9 / 10) << leftCount << " of " << handedCount;
}

namespace {

bool isStyleGroup(const QByteArray& m)
{
    return m.size() > 4 && static_cast<uint8_t>(m[0]) == 0xF0 && static_cast<uint8_t>(m[4]) == SysExStyGrpDump;
}

// What a message is, for telling what went ahead of a group: "note", "select" (bank and
// program change), "controller", "mode", "parameter", "global", "group"; "" for a pause.
std::string kindOf(const QByteArray& m)
{
    if (m.isEmpty() || m[0] == '\0')
        return "";
    const auto status = static_cast<uint8_t>(m[0]);
    if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90)
        return "note";
    if ((status & 0xF0) == 0xC0 || ((status & 0xF0) == 0xB0 && m.size() > 1 && (m[1] == 0x00 || m[1] == 0x20)))
        return "select";
    if ((status & 0xF0) == 0xB0)
        return "controller";
    switch (m.size() > 4 ? static_cast<uint8_t>(m[4]) : 0) {
    case SysExModeChange:
        return "mode";
    case SysExArrParamChange:
    case SysExPrgParamChange:
        return "parameter";
    case SysExGblDump:
        return "global";
    case SysExStyGrpDump:
        return "group";
    default:
        return "other";
    }
}

// The order the program means: every message in the order handed over, where a style group
// of a run after the run's first counts as handed over at the end of its rest, the time
// between its hand-over and the one of the run's group before it, or the rest it asks for
// when that is longer (at most a second), after that group really left the wire (`leftAt`:
// when each group left). Returns the indexes into `messages`.
std::vector<size_t> modelOrder(const std::vector<Handed>& messages, const std::vector<int64_t>& times,
                               const std::map<QByteArray, int64_t>& leftAt)
{
    struct Before {
        int64_t handed;
        int64_t left;
    };
    std::map<uint64_t, Before> lastGroups; // by run
    std::vector<std::pair<int64_t, size_t>> placed;
    for (size_t i = 0; i < messages.size(); ++i) {
        int64_t at = times[i];
        const uint64_t run = messages[i].tag.transfer;
        if (run != 0) {
            if (const auto before = lastGroups.find(run); before != lastGroups.end())
                at = std::max(at, before->second.left
                                      + std::min(std::max(times[i] - before->second.handed, messages[i].tag.restMicros),
                                                 MidiKeptPauseMax));
            lastGroups[run] = {times[i], leftAt.at(messages[i].bytes)};
        }
        placed.push_back({at, i});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<size_t> order;
    for (const auto& p : placed)
        order.push_back(p.second);
    return order;
}

} // namespace

TEST_F(SentOrder, WhatIsPlayedAndClickedDuringLoadStylesEndsAsSentInOrder)
{
    // Runs of Load Styles (a group every second, now and then a second run at once), and
    // meanwhile the user's taps, selects, keyboard controllers, mode changes and edits at
    // random moments. The order the program means is the one its own sends make, as if each
    // returned once its message had left and a run's timer then handed over its next group:
    // a group after the run's first counts as handed over when its rest ends, so what is
    // handed over during a rest comes before it. The instrument must end as if every message
    // had been sent in that order, and what the queue never merges (notes, selects,
    // controllers, mode changes, the groups) must leave exactly in it.
    const std::vector<int> arrParams = {0, 2, 6, 7, 15};
    std::map<std::string, int> runsWithAhead; // by kind: runs where one went ahead of a group
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        std::vector<Handed> messages;
        std::vector<int64_t> times;
        const auto handedAt = [&](int64_t t) {
            for (const Handed& m : handed()) {
                messages.push_back(m);
                times.push_back(t);
            }
        };
        // The runs under way: their numbers and when each sends its next group.
        struct Run {
            uint64_t transfer;
            int64_t next;
            int left;
        };
        std::vector<Run> runs;
        int groups = 0; // each group its own bytes
        int64_t t = 0;
        for (int action = 0; action < 60; ++action) {
            t += pick(4) == 0 ? pick(1200) * Ms : pick(40) * Ms;
            for (Run& run : runs)
                for (; run.left > 0 && run.next <= t; --run.left, run.next += 1000 * Ms) {
                    styleGroup(run.transfer, ++groups);
                    handedAt(run.next);
                }
            const int what = pick(100);
            if (what < 8) {
                runs.push_back({MidiTransferNew(), t, 2 + pick(3)});
            } else if (what < 60) {
                const int note = 48 + pick(24);
                TxNoteOn(0, note, 100);
                handedAt(t);
                t += pick(60) * Ms;
                TxNoteOff(0, note, 0);
            } else if (what < 70) {
                TxArrSelect(pick(3), 19);
            } else if (what < 78) {
                MidiShortMsg = 0xB0 | 0x07 << 8 | static_cast<uint32_t>(pick(128)) << 16;
                MidiTxShort();
            } else if (what < 82) {
                pick(2) == 0 ? TxModeArrPlay() : TxModeSongPlay();
            } else if (what < 92) {
                TxArrParam(arrParams[pick(static_cast<int>(arrParams.size()))], pick(3), 0);
            } else if (what < 96) {
                programField(fieldOf(PrgCtl::OscHScroll, pick(2) == 0 ? 0 : 40 + 9), pick(4));
            } else {
                globalDump(1, pick(4));
            }
            handedAt(t);
        }
        for (Run& run : runs)
            for (; run.left > 0; --run.left, run.next += 1000 * Ms) {
                styleGroup(run.transfer, ++groups);
                handedAt(std::max(run.next, t));
            }
        // Hand-over times in order: a group due before the action handed just before it
        // goes with that action.
        for (size_t i = 1; i < times.size(); ++i)
            times[i] = std::max(times[i], times[i - 1]);
        std::vector<int64_t> ends;
        const std::vector<QByteArray> left = throughQueue(messages, times, &ends);
        std::map<QByteArray, int64_t> groupLeftAt;
        for (size_t i = 0; i < left.size(); ++i)
            if (isStyleGroup(left[i]))
                groupLeftAt[left[i]] = ends[i];
        ASSERT_EQ(groupLeftAt.size(), size_t(groups));
        const std::vector<size_t> order = modelOrder(messages, times, groupLeftAt);
        std::vector<QByteArray> model;
        for (const size_t i : order)
            model.push_back(messages[i].bytes);
        ASSERT_EQ(stateAfter(left), stateAfter(model)) << "meant:\n" << listed(model) << "left:\n" << listed(left);
        const auto unmerged = [](const std::vector<QByteArray>& all) {
            std::vector<QByteArray> out;
            for (const QByteArray& m : all)
                if (const std::string kind = kindOf(m); !kind.empty() && kind != "parameter" && kind != "global")
                    out.push_back(m);
            return out;
        };
        ASSERT_EQ(unmerged(left), unmerged(model)) << "meant:\n" << listed(model) << "left:\n" << listed(left);
        // What went ahead of a group handed over before it, by kind.
        std::vector<size_t> position(order.size());
        for (size_t p = 0; p < order.size(); ++p)
            position[order[p]] = p;
        std::set<std::string> ahead;
        for (size_t g = 0; g < messages.size(); ++g)
            if (isStyleGroup(messages[g].bytes))
                for (size_t i = g + 1; i < messages.size(); ++i)
                    if (position[i] < position[g])
                        ahead.insert(kindOf(messages[i].bytes));
        for (const std::string& kind : ahead)
            ++runsWithAhead[kind];
    }
    for (const char* kind : {"note", "select", "controller", "mode", "parameter", "global", "group"})
        EXPECT_GE(runsWithAhead[kind], 30) << kind << " went ahead of a resting group in " << runsWithAhead[kind] << " runs";
}

TEST_F(SentOrder, APerformanceRowInDoubleModeMergesTheStepsOfBothOscillators)
{
    // 20 clicks a second on VDF CUTOFF "+" of a DOUBLE program, behind a dump: each click
    // selects oscillator 1 and sends its change, then oscillator 2 and its change. The
    // queue keeps one step of each oscillator waiting, not a backlog of clicks.
    PrgEditBuf[static_cast<int>(PrgField::OscMode)] = 1;
    ASSERT_TRUE(PerfDouble(PrgEditBuf));
    std::vector<Handed> messages;
    std::vector<int64_t> times;
    for (int click = 0; click < 20; ++click) {
        PerfStepUp(1);
        for (const Handed& m : handed()) {
            messages.push_back(m);
            times.push_back(click * 50 * Ms);
        }
    }
    const std::vector<QByteArray> left = throughQueue(messages, times);
    EXPECT_EQ(stateAfter(left), stateAfter(inOrder(messages)));
    EXPECT_LE(left.size(), 2u * 2 * 2) << listed(left) << " (at most one step of each oscillator behind another)";
}
