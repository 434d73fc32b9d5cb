// The message monitor and the MIDI channel window inside the main window: what the monitor
// shows of the messages sent (and what it never shows), its menu item, its size rules, and
// the channel lists with their picks stored at once.
#include "base/arrpick.h"
#include "files/windoc.h"
#include "mainwin/frmmidi.h"
#include "mainwin/frmmsgex.h"
#include "mainwin/mainfixture.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midisend.h"
#include "platform/twips.h"
#include "startup/start.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <array>
#include <functional>

using namespace v40;

namespace {

const QString ArrPlayText = QStringLiteral("F0 42 30 4D 4E 0A F7 \n\n");

struct MidiWindows : test::MainWindowTest {
    // The main window as the program starts it with the output "Arranger" open.
    void OpenWithOutput()
    {
        midi.outputs = {"Arranger"};
        midi.inputs = {"Keys"};
        MidiOutDev = 0;
        StartupOpenMidi();
        OpenMain();
        midi.clearLog();
    }
    frmMsgEx* monitor() const { return qobject_cast<frmMsgEx*>(FrmMsgExInst.data()); }
    frmMIDI* channels() const { return qobject_cast<frmMIDI*>(FrmMIDIInst.data()); }
    // What the field shows, read as a copy from it gives it: without the breaks of its lines.
    QString shown() const { return MsgMonitorLines::Joined(monitor()->Text1->toPlainText()); }
    // Closes a child window as its close box does and lets its deletion run.
    static void closeWindow(ChildWindow* w)
    {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(MidiWindows, MonitorOpenedFromTheViewMenuShowsWhatIsSent)
{
    OpenWithOutput();
    EXPECT_FALSE(MidiLogOn) << "the load turns the echo off";
    item("mnuMsgEx")->trigger();
    ASSERT_NE(monitor(), nullptr);
    EXPECT_TRUE(MidiLogOn);
    EXPECT_FALSE(enabled("mnuMsgEx"));
    EXPECT_TRUE(enabled("mnuWindow"));
    EXPECT_TRUE(enabled("mnuChiudi"));
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(monitor()->windowTitle(), "MIDI messages");
    EXPECT_EQ(monitor()->Tag, QByteArray(1, char(WinMsgMon)) + QByteArray(19, '\0'));
    EXPECT_EQ(main->ActiveChild(), monitor());
    EXPECT_EQ(shown(), QString());

    item("mnuArrPlay")->trigger(); // System Exclusive: clears, then shows
    EXPECT_EQ(shown(), ArrPlayText);

    TxArrSelect(5, WinArrB); // a list row's select, echoed by its list as the eight bytes
    MsgMonitorAdd(MidiHdr);
    const QString select = QStringLiteral("B0 00 00 B0 20 00 C0 45 \n\n");
    EXPECT_EQ(shown(), ArrPlayText + select) << "appended, not cleared";

    TxPrgParam(0x01, 0x02, 300); // the parameter change shows, its pause never does
    EXPECT_EQ(shown(), QStringLiteral("F0 42 30 4D 60 01 02 2C 02 F7 \n\n"));
    EXPECT_FALSE(MidiLogOn);
    const std::vector<QByteArray> sent = midi.sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), SysExPause()) << "the pause went out all the same";

    item("mnuSongPlay")->trigger(); // the echo is off after a program parameter change
    EXPECT_EQ(shown(), QStringLiteral("F0 42 30 4D 60 01 02 2C 02 F7 \n\n"));
    EXPECT_EQ(midi.sent().back(), ModeChangeMsg(0x06));

    MidiLogOn = true;
    TxNoteOn(2, 60, 100); // a note clears and shows its three bytes
    EXPECT_EQ(shown(), QStringLiteral("92 3C 64 \n\n"));
    MsgMonitorAdd({}); // an empty message clears even a text just filled
    EXPECT_EQ(shown(), QString());

    // A full text edited in place: a dump's end, then messages that push its front out.
    MsgMonitorAdd(QByteArray(30000, char(0x12)));
    for (int i = 0; i < 300; ++i)
        MsgMonitorAdd(QByteArray(20 + i % 50, char(i & 0x7F)));
    EXPECT_EQ(shown(), monitor()->Log().text());
    EXPECT_EQ(monitor()->Log().text().size() <= MsgMonitorText::MaxChars, true);

    // Every echo only appends at the end of the field and cuts its front; the field is never
    // set anew (which lays out the whole text again on every message of a dump).
    struct Edit {
        int from, removed, added;
    };
    std::vector<Edit> edits;
    QObject::connect(monitor()->Text1->document(), &QTextDocument::contentsChange,
                     [&edits](int from, int removed, int added) { edits.push_back({from, removed, added}); });
    for (int i = 0; i < 200; ++i)
        MsgMonitorAdd(QByteArray(100 + i % 30, char(i & 0x7F)));
    EXPECT_EQ(shown(), monitor()->Log().text());
    EXPECT_LE(shown().size(), MsgMonitorText::MaxChars);
    bool cut = false;
    for (const Edit& e : edits) {
        const bool frontCut = e.from == 0 && e.removed > 0 && e.added == 0;
        const bool append = e.from > 0 && e.removed == 0 && e.added > 0;
        EXPECT_TRUE(frontCut || append) << e.from << " " << e.removed << " " << e.added;
        cut = cut || frontCut;
    }
    EXPECT_TRUE(cut) << "the limit was reached";
}

TEST_F(MidiWindows, ADumpIsShownInLinesThatFitTheField)
{
    OpenWithOutput();
    item("mnuMsgEx")->trigger();
    frmMsgEx* w = monitor();
    ASSERT_NE(w, nullptr);
    QPlainTextEdit* field = w->Text1;
    QByteArray dump(90000, '\0');
    for (int i = 0; i < dump.size(); ++i)
        dump[i] = static_cast<char>((i * 7) & 0x7F);
    dump[0] = static_cast<char>(0xF0);
    dump[dump.size() - 1] = static_cast<char>(0xF7);

    // Lines of as many bytes as the field holds: one byte more would wrap, as the field
    // wraps one long line there, and no line of the field wraps.
    const auto checkLines = [&] {
        const int bytes = w->LineBytes();
        const auto linesOf = [field](int n) {
            QTextLayout layout(QStringLiteral("7F ").repeated(n), field->font());
            layout.beginLayout();
            int count = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++count)
                line.setLineWidth(field->viewport()->width() - 2 * field->document()->documentMargin());
            layout.endLayout();
            return count;
        };
        EXPECT_EQ(linesOf(bytes), 1);
        EXPECT_EQ(linesOf(bytes + 1), 2);
        for (QTextBlock block = field->cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
            if (!block.layout() || block.layout()->lineCount() == 0)
                break; // not laid out: not in view
            EXPECT_EQ(block.layout()->lineCount(), block.text().count(QChar::LineSeparator) + 1);
        }
        // The dump, longer than the field, shows its start at the top.
        const QTextCursor top = field->cursorForPosition(QPoint(0, 0));
        EXPECT_EQ(MsgMonitorLines::Joined(top.block().text()).left(3 * bytes), w->Log().text().left(3 * bytes));
        EXPECT_EQ(shown(), w->Log().text());
    };
    MidiHdr = dump;
    MidiTxSysEx();
    checkLines();
    const int fullBytes = w->LineBytes();

    // A narrower window breaks the lines anew.
    w->SetGeometryTwips(600, 900, 3000, 3000);
    EXPECT_LT(w->LineBytes(), fullBytes);
    checkLines();

    // A copy gives the text without the breaks.
    field->selectAll();
    field->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w->Log().text());
}

TEST_F(MidiWindows, MenuItemIsDisabledWhileTheMonitorIsOpen)
{
    OpenWithOutput();
    item("mnuMsgEx")->trigger();
    const QPointer<frmMsgEx> first = monitor();
    item("mnuArrPlay")->trigger();
    ASSERT_EQ(shown(), ArrPlayText);

    item("mnuChiudi")->trigger(); // File > Close closes the active window: the monitor
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FrmMsgExInst.data(), nullptr);
    EXPECT_TRUE(enabled("mnuMsgEx"));
    EXPECT_FALSE(MidiLogOn);
    EXPECT_EQ(OtherWinCount, 0);
    EXPECT_EQ(WinLayout[WinMsgMon].State, 0);
    EXPECT_FALSE(enabled("mnuChiudi")) << "the menus were refreshed with no window open";

    MidiLogOn = true; // a sender that turns the echo on while the monitor is closed
    item("mnuArrPlay")->trigger();
    EXPECT_EQ(midi.sent().back(), ModeChangeMsg(0x0A)) << "sent, shown nowhere";

    EXPECT_TRUE(first.isNull());
    item("mnuMsgEx")->trigger(); // a new monitor starts empty
    ASSERT_NE(monitor(), nullptr);
    EXPECT_EQ(shown(), QString());
    EXPECT_FALSE(enabled("mnuMsgEx"));
    item("mnuBSq")->trigger();
    EXPECT_EQ(shown(), QStringLiteral("F0 42 30 4D 4E 0B F7 \n\n"));
}

TEST_F(MidiWindows, MonitorSizeRules)
{
    OpenWithOutput();
    item("mnuMsgEx")->trigger();
    frmMsgEx* w = monitor();

    // First opening: top left, the size that holds 64 columns by 30 lines, stored as the
    // kind's full size.
    const QFontMetrics metrics(w->Text1->font());
    const QSize text(64 * metrics.horizontalAdvance(QLatin1Char('A')), 30 * metrics.height());
    EXPECT_EQ(w->Text1->geometry(), QRect(QPoint(0, 0), text));
    EXPECT_EQ(w->TopTwips(), 0);
    EXPECT_EQ(w->LeftTwips(), 0);
    const WinSizeRec full = KindSizeTab[WinMsgMon];
    EXPECT_GT(full.Width, pixelsToTwipsX(text.width()));
    EXPECT_GT(full.Height, pixelsToTwipsY(text.height()));
    EXPECT_EQ(w->WidthTwips(), full.Width);
    EXPECT_EQ(w->HeightTwips(), full.Height);
    EXPECT_EQ(WinLayout[WinMsgMon].State, 1);
    EXPECT_FALSE(enabled("mnuIngrandisci")) << "at its full size";

    // Dragging it larger stops at the full size.
    w->resize(w->width() + 200, w->height() + 100);
    EXPECT_EQ(w->WidthTwips(), full.Width);
    EXPECT_EQ(w->HeightTwips(), full.Height);

    // Smaller: the row takes the size, the text field follows the window's inside, and
    // Enlarge is offered.
    const QSize frame = w->size() - w->Body()->size();
    w->SetGeometryTwips(600, 900, 3000, 4500);
    EXPECT_EQ(WinLayout[WinMsgMon].Height, 3000);
    EXPECT_EQ(WinLayout[WinMsgMon].Width, 4500);
    EXPECT_EQ(w->Text1->size(), w->size() - frame);
    EXPECT_TRUE(enabled("mnuIngrandisci"));

    // Below 400 twips of height the text field keeps its height.
    const int textHeight = w->Text1->height();
    w->SetGeometryTwips(600, 900, 390, 4500);
    EXPECT_EQ(w->Text1->height(), textHeight);
    w->SetGeometryTwips(600, 900, 3000, 4500);

    // Closing keeps the place and size; the next opening restores them.
    closeWindow(w);
    EXPECT_EQ(WinLayout[WinMsgMon].Top, 600);
    EXPECT_EQ(WinLayout[WinMsgMon].Left, 900);
    EXPECT_EQ(KindSizeTab[WinMsgMon], full) << "the full size is measured once";
    item("mnuMsgEx")->trigger();
    w = monitor();
    EXPECT_EQ(w->TopTwips(), 600);
    EXPECT_EQ(w->LeftTwips(), 900);
    EXPECT_EQ(w->HeightTwips(), 3000);
    EXPECT_EQ(w->WidthTwips(), 4500);
    EXPECT_EQ(w->Text1->size(), w->size() - frame);
    closeWindow(w);

    // A stored place larger than the full size (a settings file from elsewhere) is cut to it.
    WinLayout[WinMsgMon].Height = static_cast<int16_t>(full.Height + 1500);
    WinLayout[WinMsgMon].Width = static_cast<int16_t>(full.Width + 1500);
    item("mnuMsgEx")->trigger();
    EXPECT_EQ(monitor()->HeightTwips(), full.Height);
    EXPECT_EQ(monitor()->WidthTwips(), full.Width);
}

TEST_F(MidiWindows, RightButtonOnTheMonitorShowsTheEditMenu)
{
    OpenWithOutput();
    item("mnuMsgEx")->trigger();
    QWidget* text = monitor()->Text1->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), text->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(text, &event);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();
}

TEST_F(MidiWindows, MainWindowCloseWithTheMonitorOpen)
{
    OpenWithOutput();
    item("mnuMsgEx")->trigger();
    ASSERT_TRUE(CloseMain());
    EXPECT_FALSE(MidiLogOn);
    EXPECT_EQ(WinLayout[WinMsgMon].State, 0) << "the monitor is not reopened";
    MsgMonitorAdd(ModeChangeMsg(0x0A)); // no sink left behind
}

TEST_F(MidiWindows, SavedProgramModeIsNotSentAgainAtStart)
{
    // It only selects the global channel for program selects; the echo is off whatever it
    // was.
    InstrMode = ModeProgram;
    MidiLogOn = true;
    OpenWithOutput();
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_FALSE(MidiLogOn);
    EXPECT_TRUE(UsePrgModeChannel);
    EXPECT_EQ(main->LabelMode->text(), "PROGRAM");
    EXPECT_TRUE(item("mnuProgram")->isChecked());
}

TEST_F(MidiWindows, OtherSavedModeIsSentOnceAtStart)
{
    InstrMode = ModeSongPlay;
    midi.outputs = {"Arranger"};
    MidiOutDev = 0;
    StartupOpenMidi();
    midi.clearLog();
    OpenMain();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{ModeChangeMsg(0x06)});
    EXPECT_FALSE(UsePrgModeChannel);
    EXPECT_EQ(main->LabelMode->text(), "SONG PLAY");
}

TEST_F(MidiWindows, ChannelWindowShowsTheChannelsAndStoresEachPick)
{
    OpenWithOutput();
    item("mnuMIDI")->trigger();
    frmMIDI* w = channels();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "MIDI Channels");
    EXPECT_EQ(OtherWinCount, 0) << "not counted among the tool windows";
    EXPECT_TRUE(w->Tag.isEmpty()) << "no document";
    EXPECT_TRUE(enabled("mnuMIDI"));

    // The first run's channels: rows 0..4 " 1", rows 5..10 " 10" to " 15".
    const char* shownAtStart[] = {" 1", " 1", " 1", " 1", " 1", " 10", " 11", " 12", " 13", " 14", " 15"};
    for (int row = 0; row < MidiChanCount; ++row) {
        QComboBox* list = w->Combo3[row];
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->count(), 16);
        EXPECT_EQ(list->itemText(15), " 16");
        EXPECT_EQ(list->currentText(), QLatin1String(shownAtStart[row])) << row;
    }
    EXPECT_EQ(w->Lab3[8]->objectName(), "Lab3(19)");
    EXPECT_EQ(w->Lab3[8]->text(), "AC1 (Accomp. 1)");
    EXPECT_EQ(MidiChanTab, MidiChanDefaults) << "opening changes nothing";

    // " 16" in row 0: stored at once, nothing sent; the next System Exclusive header reads
    // F0 42 3F 4D.
    w->Combo3[0]->setCurrentIndex(15);
    EXPECT_EQ(MidiGlobalCh, 15);
    EXPECT_TRUE(midi.sent().empty());
    item("mnuArrPlay")->trigger();
    ASSERT_EQ(midi.sent().size(), 1u);
    EXPECT_EQ(midi.sent()[0], test::Bytes({0xF0, 0x42, 0x3F, 0x4D, 0x4E, 0x0A, 0xF7}));

    // Row 1 changes the channel of the next arrangement select only; two rows may share one.
    w->Combo3[1]->setCurrentIndex(9);
    EXPECT_EQ(MidiArrangCh, 9);
    EXPECT_EQ(MidiDrumCh, 9);
    midi.clearLog();
    TxArrSelect(0, WinArrA);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{test::Bytes({0xB9, 0x00, 0x00}), test::Bytes({0xB9, 0x20, 0x00}),
                                                    test::Bytes({0xC9, 0x00})}));

    // Choosing it again brings the one window to the front; reopening shows the picks.
    item("mnuMIDI")->trigger();
    EXPECT_EQ(channels(), w);
    const QPointer<frmMIDI> old = w;
    closeWindow(w);
    EXPECT_TRUE(old.isNull()) << "closing ends the window";
    item("mnuMIDI")->trigger();
    ASSERT_NE(channels(), nullptr);
    EXPECT_EQ(channels()->Combo3[0]->currentText(), " 16");
    EXPECT_EQ(channels()->Combo3[1]->currentText(), " 10");

    // They reach the settings file when the main window closes (chars 240..250).
    ASSERT_TRUE(CloseMain());
    QByteArray image;
    ASSERT_EQ(SettingsFileRead(SettingsPath, image), SettingsIo::Ok);
    const QByteArray record = SettingsRecord(image, 1);
    EXPECT_EQ(static_cast<uint8_t>(record[239]), 15);
    EXPECT_EQ(static_cast<uint8_t>(record[240]), 9);
    EXPECT_EQ(static_cast<uint8_t>(record[249]), 14);
}

TEST_F(MidiWindows, EveryChannelRowSetsTheChannelItsMessagesUse)
{
    OpenWithOutput();
    item("mnuMIDI")->trigger();
    frmMIDI* w = channels();
    ASSERT_NE(w, nullptr);
    w->Show();

    // The channel a row's messages go out on: the System Exclusive header, the arrangement
    // select, and each part's program select while the arrangement editor picks for it.
    auto sysExChannel = [this] {
        midi.clearLog();
        TxArrParam(2, 60, 0);
        return midi.sent().empty() ? -1 : midi.sent()[0][2] & 0x0F;
    };
    auto arrangementChannel = [this] {
        midi.clearLog();
        TxArrSelect(0, WinArrA);
        return midi.sent().empty() ? -1 : midi.sent()[0][0] & 0x0F;
    };
    auto partChannel = [](int track) {
        return [track] {
            QByteArray bank(20, '\0');
            bank[0] = static_cast<char>(WinPrgA);
            PickPrg = true;
            ArrPartSel = {};
            ArrPartSel[ArrPickFieldFirstProgram + 2 * track] = 1;
            const int channel = PrgSelectChannel(bank);
            PickPrg = false;
            ArrPartSel = {};
            return channel;
        };
    };
    struct Row {
        const char* label;
        std::function<int()> channelUsed;
    };
    // Tracks as the editor numbers them: 0 Drum, 1 Percussion, 2 Bass, 3..5 Acc1..3,
    // 6 Upper1, 7 Upper2, 8 Lower.
    const Row rows[MidiChanCount] = {
        {"GLB (Global)", sysExChannel},      {"ARRANG (Arrangement)", arrangementChannel},
        {"LOW (Lower)", partChannel(8)},     {"UP2 (Upper 2)", partChannel(7)},
        {"UP1 (Upper 1)", partChannel(6)},   {"DRM (Drum)", partChannel(0)},
        {"PER (Percussion)", partChannel(1)}, {"BAS (Bass)", partChannel(2)},
        {"AC1 (Accomp. 1)", partChannel(3)}, {"AC2 (Accomp. 2)", partChannel(4)},
        {"AC3 (Accomp. 3)", partChannel(5)},
    };
    auto key = [](QWidget* target, int k) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, k, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
    };
    std::array<int, MidiChanCount> expected = MidiChanDefaults;
    for (int row = 0; row < MidiChanCount; ++row) {
        SCOPED_TRACE(rows[row].label);
        EXPECT_EQ(w->Lab3[row]->text(), rows[row].label);
        QComboBox* list = w->Combo3[row];
        list->setFocus();
        key(list, Qt::Key_End); // " 16"
        EXPECT_EQ(list->currentText(), " 16");
        expected[row] = 15;
        EXPECT_EQ(MidiChanTab, expected) << "this row only";
        EXPECT_EQ(rows[row].channelUsed(), 15);
        key(list, Qt::Key_Up); // " 15"
        expected[row] = 14;
        EXPECT_EQ(MidiChanTab, expected);
        EXPECT_EQ(rows[row].channelUsed(), 14);
    }
    midi.clearLog();
    w->Combo3[0]->setFocus();
    EXPECT_TRUE(midi.sent().empty()) << "a pick sends nothing";

    // The settings file keeps every row at characters 240..250 of record 1.
    ASSERT_TRUE(CloseMain());
    QByteArray image;
    ASSERT_EQ(SettingsFileRead(SettingsPath, image), SettingsIo::Ok);
    const QByteArray record = SettingsRecord(image, 1);
    for (int row = 0; row < MidiChanCount; ++row)
        EXPECT_EQ(static_cast<uint8_t>(record[239 + row]), expected[row]) << row;
}

TEST_F(MidiWindows, ChannelWindowGeometry)
{
    OpenMain();
    item("mnuMIDI")->trigger();
    frmMIDI* w = channels();
    // The design's client area (212 x 319 pixels at 96 DPI), with the labels in a font of
    // Arial's metrics (scripts/install-deps.sh installs one).
    EXPECT_EQ(w->Body()->height(), twipsToPixelsY(4785));
    EXPECT_EQ(w->Body()->width(), twipsToPixelsX(3180));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a fixed border";
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    const int tops[] = {300, 690, 1065, 1470, 1845, 2235, 2610, 3000, 3390, 3780, 4185};
    for (int row = 0; row < MidiChanCount; ++row) {
        EXPECT_EQ(w->Combo3[row]->geometry(),
                  QRect(twipsToPixelsX(330), twipsToPixelsY(tops[row]), twipsToPixelsX(732), twipsToPixelsY(315)))
            << row;
        EXPECT_EQ(w->Lab3[row]->x(), twipsToPixelsX(1140));
        EXPECT_LT(w->Lab3[row]->geometry().right(), w->Body()->width()) << "shown whole";
    }
    // Focus moves down the lists, row 0 first.
    QWidget* next = w->Combo3[0]->nextInFocusChain();
    while (next && !qobject_cast<QComboBox*>(next))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, w->Combo3[1]);
}

TEST_F(MidiWindows, FileCloseClosesTheChannelWindowWhenItIsActive)
{
    OpenMain();
    item("mnuMsgEx")->trigger();
    item("mnuMIDI")->trigger();
    EXPECT_EQ(main->ActiveChild(), channels());
    EXPECT_TRUE(enabled("mnuChiudi"));
    EXPECT_FALSE(enabled("mnuIngrandisci")) << "a window without a kind offers nothing of its own";
    item("mnuChiudi")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(channels(), nullptr);
    ASSERT_NE(monitor(), nullptr);
    EXPECT_FALSE(monitor()->Unloaded());
    EXPECT_EQ(OtherWinCount, 1);
}
