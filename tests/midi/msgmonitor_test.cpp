// The message monitor's text: what the senders echo to it, what clears it, what it never
// shows, and its size limit.
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "midi/msgmonitor.h"
#include "support/midifixture.h"

#include <algorithm>

using namespace v40;
using v40::test::Bytes;
using v40::test::MidiFixture;

namespace {

const QString ArrPlayLine = QStringLiteral("F0 42 30 4D 4E 0A F7 \n\n");

struct MonitorTest : MidiFixture {
    MsgMonitorText log;
    int changes = 0;
    QString shown;

    void SetUp() override
    {
        MidiFixture::SetUp();
        openDevices();
    }
    void openMonitor()
    {
        log.open([this](const MsgMonitorChange& change) {
            ++changes;
            // What the window does with each change gives the text again.
            shown = change.cleared ? QString() : shown.mid(change.cut);
            shown += change.appended;
        });
    }
};

} // namespace

TEST(MsgMonitorText, HexText)
{
    EXPECT_EQ(MsgMonitorText::HexText(Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x0A, 0xF7})),
              QStringLiteral("F0 42 30 4D 4E 0A F7 "));
    EXPECT_EQ(MsgMonitorText::HexText(Bytes({0x00, 0x7F, 0xAB})), QStringLiteral("00 7F AB "));
    EXPECT_EQ(MsgMonitorText::HexText({}), QString());
}

TEST_F(MonitorTest, TextAfterASequenceOfSends)
{
    openMonitor();
    EXPECT_TRUE(MidiLogOn);

    TxModeArrPlay(); // System Exclusive: clears, then shows
    EXPECT_EQ(log.text(), ArrPlayLine);

    TxArrSelect(0, 19); // shows nothing itself; the list window echoes MidiHdr
    EXPECT_EQ(log.text(), ArrPlayLine);
    MsgMonitorAdd(MidiHdr);
    const QString arrSelect = QStringLiteral("B0 00 00 B0 20 01 C0 00 \n\n");
    EXPECT_EQ(log.text(), ArrPlayLine + arrSelect);

    const QByteArray drums = QByteArray(1, char(9)) + QByteArray(300, '\0');
    TxPrgSelect(drums, 13); // appended without clearing
    EXPECT_EQ(log.text(), ArrPlayLine + arrSelect + QStringLiteral("B0 00 00 B0 20 04 C0 38 \n\n"));

    TxPrgParam(0x01, 0x02, -1); // the parameter change is shown, its pause is not
    EXPECT_EQ(log.text(), QStringLiteral("F0 42 30 4D 60 01 02 7F 7F F7 \n\n"));
    EXPECT_FALSE(MidiLogOn);

    TxModeSongPlay(); // the echo is off after a program parameter change
    EXPECT_EQ(log.text(), QStringLiteral("F0 42 30 4D 60 01 02 7F 7F F7 \n\n"));

    MidiLogOn = true;
    TxNoteOn(0, 60, 100); // a note clears and shows its three bytes
    EXPECT_EQ(log.text(), QStringLiteral("90 3C 64 \n\n"));

    MsgMonitorAdd({}); // an empty message clears even a text just filled
    EXPECT_EQ(log.text(), QString());
    EXPECT_GT(changes, 0);
}

TEST_F(MonitorTest, ClosedMonitorShowsNothing)
{
    openMonitor();
    TxModeArrPlay();
    log.close();
    EXPECT_FALSE(MidiLogOn);
    EXPECT_FALSE(log.isOpen());

    MidiLogOn = true;
    TxModeSongPlay();
    MsgMonitorAdd({});
    EXPECT_EQ(log.text(), ArrPlayLine);
    EXPECT_EQ(midi.sent().size(), 2u); // sent all the same

    openMonitor(); // opening starts empty
    EXPECT_EQ(log.text(), QString());
}

TEST_F(MonitorTest, KeepsTheLastCharactersFromTheStartOfAByte)
{
    openMonitor();
    // A dump far beyond the limit: its end stays, cut at the start of a byte.
    QByteArray dump = SysExHdr() + QByteArray(30000, char(0x12)) + Bytes({0xF7});
    MidiHdr = dump;
    MidiTxSysEx();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{dump}); // the message itself goes out whole
    const QString& text = log.text();
    EXPECT_LE(text.size(), MsgMonitorText::MaxChars);
    EXPECT_GE(text.size(), MsgMonitorText::MaxChars - MsgMonitorText::CutSlack - 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("12 12 ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("12 F7 \n\n")));
    EXPECT_EQ(shown, text) << "the changes, applied in place, give the text";

    // Many short messages: the oldest go first, never half a byte or a line end at the top.
    log.clear();
    MidiLogOn = true;
    for (int i = 0; i < 4000; ++i)
        MsgMonitorAdd(Bytes({0xB0, 0x20, i & 0x7F, 0xC0, 0x05}));
    EXPECT_LE(log.text().size(), MsgMonitorText::MaxChars);
    EXPECT_GE(log.text().size(), MsgMonitorText::MaxChars - MsgMonitorText::CutSlack);
    EXPECT_TRUE(log.text().startsWith(QStringLiteral("B0 20 "))) << "whole messages go first";
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("B0 20 1F C0 05 \n\n")));
    EXPECT_EQ(shown, log.text());
    // A long message behind a full text, and short ones behind it again.
    MsgMonitorAdd(QByteArray(25000, char(0x33)));
    MsgMonitorAdd(Bytes({0x90, 0x3C, 0x40}));
    EXPECT_EQ(shown, log.text());
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("33 33 \n\n90 3C 40 \n\n")));
}

TEST_F(MonitorTest, TheMessageIsQueuedBeforeItIsEchoed)
{
    openMonitor();
    std::vector<size_t> callsAtEcho;
    SetMsgMonitorSink([&](const QByteArray& message) {
        if (!message.isEmpty())
            callsAtEcho.push_back(midi.sent().size());
    });
    MidiHdr = SysExHdr() + QByteArray(90000, char(0x12)) + Bytes({0xF7});
    MidiTxSysEx();
    EXPECT_EQ(callsAtEcho, std::vector<size_t>{1}) << "the dump was on its way when the monitor showed it";
}

namespace {

// A message of `size` bytes that tells its bytes apart.
QByteArray Counting(int size)
{
    QByteArray message(size, '\0');
    for (int i = 0; i < size; ++i)
        message[i] = static_cast<char>((i * 7) & 0x7F);
    return message;
}

} // namespace

TEST(MsgMonitorText, AMessageBeyondTheLimitKeepsItsEndFromAByte)
{
    // What stays of a message whose text alone passes the limit: its end, from the first
    // byte at which at most MaxChars - CutSlack characters are left, and nothing before it.
    for (const int size : {21333, 21334, 21335, 30000, 90000, 1000000}) {
        MsgMonitorText log;
        std::vector<MsgMonitorChange> changes;
        log.open([&changes](const MsgMonitorChange& change) { changes.push_back(change); });
        log.add(Bytes({0xB0, 0x20, 0x01}));
        const QByteArray message = Counting(size);
        log.add(message);

        int first = 0;
        while (3 * (size - first) + 2 > MsgMonitorText::MaxChars - MsgMonitorText::CutSlack)
            ++first;
        EXPECT_EQ(log.text(), MsgMonitorText::HexText(message.mid(first)) + QStringLiteral("\n\n")) << size;
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back().cut, 11) << "the text before goes whole";
        EXPECT_EQ(changes.back().appended, log.text());
        log.close();
    }

    // Just within the limit: the message stays whole, the text before it goes.
    MsgMonitorText log;
    log.open();
    log.add(Bytes({0xB0, 0x20, 0x01}));
    const QByteArray whole = Counting(21332);
    log.add(whole);
    EXPECT_EQ(log.text(), MsgMonitorText::HexText(whole) + QStringLiteral("\n\n"));
    log.close();
}

TEST(MsgMonitorLines, LinesOfAFixedNumberOfBytesInParagraphs)
{
    MsgMonitorLines lines;
    const QString text = QStringLiteral("F0 42 30 4D 4E 0A F7 \n\n90 3C \n\n");
    const QChar sep = QChar::LineSeparator;
    EXPECT_EQ(lines.reset(text, 3), QStringLiteral("F0 42 30 ") + sep + QStringLiteral("4D 4E 0A ") + sep
                                        + QStringLiteral("F7 \n\n90 3C \n\n"));
    EXPECT_EQ(lines.lineBytes(), 3);
    EXPECT_EQ(lines.lastMessageStart(), 25) << "where \"90 3C\" starts";
    EXPECT_EQ(lines.reset(text, 64), text) << "a line as long as the field: nothing to break";
    EXPECT_EQ(lines.reset(text, 0), lines.reset(text, 1)) << "at least one byte a line";

    // Every LinesPerParagraph-th break ends a paragraph.
    const QString dump = MsgMonitorText::HexText(Counting(40)) + QStringLiteral("\n\n");
    const QString shown = lines.reset(dump, 1);
    EXPECT_EQ(shown.count(QChar::LineSeparator), 39 - 39 / MsgMonitorLines::LinesPerParagraph);
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 39 / MsgMonitorLines::LinesPerParagraph + 2);
    EXPECT_EQ(shown.indexOf(QLatin1Char('\n')), 3 * MsgMonitorLines::LinesPerParagraph + MsgMonitorLines::LinesPerParagraph - 1);
    EXPECT_EQ(MsgMonitorLines::Joined(shown), dump);
}

TEST(MsgMonitorLines, FollowsTheTextThroughItsCuts)
{
    // A sequence of messages of every length, some beyond the limit: the shown text, edited
    // as the changes say, always gives the text again, its lines are never longer than asked,
    // and the last message starts where it says.
    for (const int lineBytes : {1, 7, 21}) {
        MsgMonitorText log;
        MsgMonitorLines lines;
        lines.reset(QString(), lineBytes);
        QString shown;
        log.open([&](const MsgMonitorChange& change) {
            const MsgMonitorChange edit = lines.apply(change);
            shown = edit.cleared ? QString() : shown.mid(edit.cut);
            shown += edit.appended;
        });
        uint32_t seed = 12345;
        QByteArray last;
        for (int i = 0; i < 150; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int pick = static_cast<int>((seed >> 16) % 100);
            const int size = pick < 2 ? 0 : pick < 5 ? 25000 + pick * 17 : pick < 20 ? 2000 + pick * 13 : 1 + pick % 40;
            const QByteArray message = Counting(size).mid(pick % 5);
            log.add(message);
            if (!message.isEmpty())
                last = message;
            ASSERT_EQ(MsgMonitorLines::Joined(shown), log.text()) << lineBytes << " " << i;
            qsizetype longest = 0;
            qsizetype line = 0;
            for (const QChar c : shown) {
                line = c == QLatin1Char('\n') || c == QChar::LineSeparator ? 0 : line + 1;
                longest = std::max(longest, line);
            }
            ASSERT_LE(longest, 3 * lineBytes) << lineBytes << " " << i;
            if (!log.text().isEmpty()) {
                const QString lastShown = MsgMonitorLines::Joined(shown.mid(lines.lastMessageStart()));
                ASSERT_TRUE(MsgMonitorText::HexText(last).endsWith(lastShown.chopped(2))) << lineBytes << " " << i;
                ASSERT_TRUE(lines.lastMessageStart() == 0 || shown.mid(lines.lastMessageStart() - 2, 2) == "\n\n");
            }
        }
        log.close();
    }
}

TEST(MsgMonitorLines, APartOfTheShownTextGivesItsText)
{
    // What a copy of a selection gives: the breaks inside it taken out, also one at its edge.
    const QChar sep = QChar::LineSeparator;
    const QString shown = QStringLiteral("F0 42 ") + sep + QStringLiteral("30 4D \n4E F7 \n\n90 3C \n\n");
    EXPECT_EQ(MsgMonitorLines::Joined(shown, 3, 14), QStringLiteral("42 30 4D "));
    EXPECT_EQ(MsgMonitorLines::Joined(shown, 6, 13), QStringLiteral("30 4D "));
    EXPECT_EQ(MsgMonitorLines::Joined(shown, 13, 24), QStringLiteral("4E F7 \n\n90"));
    // The plain text of the field has a line end for every break.
    QString plain = shown;
    plain.replace(sep, QLatin1Char('\n'));
    EXPECT_EQ(MsgMonitorLines::Joined(plain), QStringLiteral("F0 42 30 4D 4E F7 \n\n90 3C \n\n"));
    EXPECT_EQ(MsgMonitorLines::Joined(plain, -5, 1000), MsgMonitorLines::Joined(plain));
}
