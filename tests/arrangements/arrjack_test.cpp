// The road of one request end to end over a JACK server (see support/jackfixture.h): the main
// window built here, the instrument's JACK port chosen in Preferences > MIDI out device, an
// arrangement file opened with File > Open Arr, "Load Arrang" pressed; the instrument's port
// receives SONG PLAY, ARR PLAY and the file's bank dump byte for byte. Likewise a style file's
// "Load Styles" and a click in the factory bank B.
#include "arrangements/frmarrab.h"
#include "arrangements/frmarru.h"
#include "arrangements/frmstyun.h"
#include "base/messages.h"
#include "files/fixtures.h"
#include "mainwin/frmmain.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/midistate.h"
#include "support/jackmainwindow.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace v40;

namespace {

QByteArray Sysex(int channel, std::initializer_list<int> head, const QByteArray& body = {})
{
    QByteArray m = test::Bytes({0xF0, 0x42, 0x30 | channel, 0x4D});
    for (const int b : head)
        m += static_cast<char>(b);
    return m + body + test::Bytes({0xF7});
}

struct JackArrWindow : test::JackMainWindow {
    test::ScriptedFileDialogs dialogs;
};

} // namespace

TEST_F(JackArrWindow, OpenArrAndLoadArrangPutTheExactDumpOnTheWire)
{
    MidiGlobalCh = 2;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());

    // A real-size file with bytes of every value in its records.
    QByteArray image = test::arrImage();
    for (int i = 32; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    image[32] = 'S'; // the first arrangement is not empty
    const QString path = folder.write(QStringLiteral("Stage.arr"), image);
    dialogs.queueChoice(path);
    main->Item(QStringLiteral("mnuApriArr"))->trigger();
    auto* window = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->CommLoadArr->isEnabled());

    instrument->clear();
    window->CommLoadArr->click();
    timers.advance(9);
    // The bank takes about 4 s on the wire: the status text stays and the file is not named
    // loaded before its last byte has left.
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    EXPECT_EQ(ArrLoadedName, "");

    const QByteArray expected = Sysex(2, {0x4E, 0x06}) + Sysex(2, {0x4E, 0x0A}) + Sysex(2, {0x64}, test::Packed(image.mid(32)));
    ASSERT_EQ(expected.size(), 7 + 7 + 12002);
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 15000);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes received differ from the file's dump";
    advanceUntil(timers, [] { return !ArrLoadedName.isEmpty(); });
    EXPECT_EQ(ArrLoadedName, "Stage");
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(JackArrWindow, LoadStylesPutsBothGroupsThenUserArrangement11OnTheWireAndBankBSelects)
{
    MidiGlobalCh = 3;
    MidiArrangCh = 0;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());

    // Two groups of named styles; groups 2 and 3 absent.
    std::vector<QByteArray> styles;
    for (int k = 0; k < 8; ++k)
        styles.push_back(test::style("Groove " + QByteArray::number(k), 30 + 3 * k, static_cast<char>(0x70 + 3 * k)));
    const QByteArray block = test::styBlock(styles);
    dialogs.queueChoice(folder.write(QStringLiteral("Live.sty"), block));
    main->Item(QStringLiteral("mnuApriSty"))->trigger();
    auto* window = qobject_cast<frmStyUN*>(FrmStyUNInst[1].data());
    ASSERT_TRUE(window);

    // A group dump written out: the 24-byte header (offset low, 0, offset high, 80h + group,
    // length low, length high for each style, offsets from the body's start) and the four
    // styles, packed.
    const auto groupDump = [&](int g) {
        QByteArray body;
        int offset = 24;
        QByteArray data;
        for (int i = 0; i < 4; ++i) {
            const QByteArray& st = styles[static_cast<size_t>(4 * g + i)];
            body += test::Bytes({offset & 0xFF, 0, offset >> 8, 0x80 | g, static_cast<int>(st.size()) & 0xFF,
                                 static_cast<int>(st.size()) >> 8});
            offset += static_cast<int>(st.size());
            data += st;
        }
        return Sysex(3, {0x65}, test::Packed(body + data));
    };

    instrument->clear();
    window->CommLoadSty->click();
    timers.advance(20);
    timers.advance(800);
    timers.advance(800);
    // The end (the select) comes once both groups have left the output.
    advanceUntil(timers, [] { return !StyLoadedName.isEmpty(); });
    const QByteArray expected = groupDump(0) + groupDump(1) + test::Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x01, 0xC0, 0x00});
    QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 15000);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes received differ from the two groups and the select";
    EXPECT_EQ(StyLoadedName, "Live");

    // View > Arrangement B, a click on row 88.
    main->Item(QStringLiteral("mnuArrB"))->trigger();
    auto* bank = qobject_cast<frmArrAB*>(FrmArrABInst[3].data());
    ASSERT_TRUE(bank);
    instrument->clear();
    bank->List1->setCurrentRow(63);
    emit bank->List1->clicked(bank->List1->model()->index(63, 0));
    timers.advance(10);
    const QByteArray select = test::Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x00, 0xC0, 0x7F});
    got = instrument->waitFor(static_cast<int>(select.size()), 15000);
    EXPECT_TRUE(got == select) << got.toHex(' ').toStdString();
    EXPECT_TRUE(boxes.shown().empty());
}
