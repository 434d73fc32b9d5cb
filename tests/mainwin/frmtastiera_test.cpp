// The on-screen keyboard window inside the main window: View > Keyboard, the messages of its
// opening, the keys under the mouse, the split point from the arrangement editor's seam, the
// split controls by mode, the size rules, and what closing stores and reopening (also after a
// restart through the settings file) brings back.
#include "files/windoc.h"
#include "mainwin/frmtastiera.h"
#include "mainwin/mainfixture.h"
#include "midi/displaystyle.h"
#include "midi/kbdmodel.h"
#include "midi/mididevices.h"
#include "midi/midimodes.h"
#include "platform/messageboxes.h"
#include "platform/twips.h"
#include "startup/start.h"
#include "support/mouseclicks.h"
#include "support/soundingnotes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

using namespace v40;
using test::Bytes;

namespace {

const QByteArray AllNotesOff = Bytes({0xB0, 0x7B, 0x00});

QByteArray Split(int note)
{
    return Bytes({0xF0, 0x42, 0x30, 0x4D, 0x41, 0x02, note, 0x00, 0xF7});
}

// What opening the window sends with the first-run settings: the split the split slider
// starts at (the octave shift to position 2), the sending sliders (those moved from 0 by
// the restore twice), the saved split point twice.
std::vector<QByteArray> FirstRunOpening()
{
    return {Split(36),
            Bytes({0xB0, 0x07, 100}), Bytes({0xB0, 0x07, 100}),
            Bytes({0xB0, 0x0A, 64}), Bytes({0xB0, 0x0A, 64}),
            Bytes({0xB0, 0x49, 0}), Bytes({0xB0, 0x48, 0}),
            Bytes({0xE0, 0x7F, 64}), Bytes({0xE0, 0x7F, 64}),
            Bytes({0xB0, 0x01, 0}), Bytes({0xB0, 0x02, 0}), Bytes({0xB0, 0x5B, 0}), Bytes({0xB0, 0x5D, 0}),
            Split(60), Split(60)};
}

struct Keyboard : test::MainWindowTest {
    void OpenWithOutput()
    {
        midi.outputs = {"Arranger"};
        MidiOutDev = 0;
        StartupOpenMidi();
        OpenMain();
        midi.clearLog();
    }
    frmTastiera* kbd() const { return qobject_cast<frmTastiera*>(FrmTastieraInst.data()); }
    frmTastiera* open()
    {
        item("mnuTastiera")->trigger();
        return kbd();
    }
    void closeKbd()
    {
        kbd()->CommClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    // A mouse event with the buttons held after it (`held`), as a user's hand makes it.
    static void press(QWidget* w, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(4, 10), w->mapToGlobal(QPointF(4, 10)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    static void release(QWidget* w, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(4, 10), w->mapToGlobal(QPointF(4, 10)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    // Notches of the wheel over `w`, each an event of its own (towards the user: the scroll
    // bars move right and down; negative: away), with `held` buttons down.
    static void wheel(QWidget* w, Qt::MouseButtons held, int notches = 1)
    {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        for (int n = 0; n < std::abs(notches); ++n) {
            QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? -120 : 120), held,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(w, &event);
        }
    }
    void click(int key)
    {
        QWidget* k = kbd()->Key[static_cast<size_t>(key)];
        mouse(k, QEvent::MouseButtonPress, QPoint(4, 10));
        mouse(k, QEvent::MouseButtonRelease, QPoint(4, 10));
    }
};

} // namespace

TEST_F(Keyboard, ViewKeyboardOpensTheOneKeyboard)
{
    OpenWithOutput();
    EXPECT_TRUE(enabled("mnuTastiera"));
    frmTastiera* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Keyboard");
    EXPECT_EQ(w->CommClose->text(), "&Close");
    EXPECT_EQ(w->Tag, WinDocTool(WinKbd));
    EXPECT_TRUE(KbdOpen);
    EXPECT_FALSE(enabled("mnuTastiera"));
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(main->ActiveChild(), w);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(midi.sent(), FirstRunOpening());
    EXPECT_TRUE(MidiLogOn);

    // What the first-run settings show.
    EXPECT_EQ(w->Combo1->currentText(), "  1");
    EXPECT_EQ(w->Combo1->itemText(9), " 10");
    EXPECT_FALSE(w->Combo1->isEditable());
    EXPECT_TRUE(w->CheckClickKey->isChecked());
    EXPECT_FALSE(w->CheckHoldNote->isChecked());
    EXPECT_TRUE(w->CheckHoldNote->isEnabled());
    EXPECT_FALSE(w->CommHoldChord->isEnabled());
    EXPECT_EQ(w->HScroll1->value(), 2);
    const char* values[] = {"100", "0", "64", "64", "0", "0", "0", "0", "0", "0", "0"};
    for (int k = 0; k < KbdSliderCount; ++k)
        EXPECT_EQ(w->Label3[static_cast<size_t>(k)]->text(), values[k]) << k;
    EXPECT_EQ(w->VScroll[0]->Value(), 100);
    EXPECT_EQ(w->Label2[6]->text(), "Bend");
    EXPECT_EQ(w->Label4[1]->text(), "63");
    EXPECT_EQ(w->Label5[6]->text(), "-64");
    EXPECT_EQ(w->Text3->text(), " C4");
    EXPECT_EQ(w->Text1->text(), "");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->Label1[static_cast<size_t>(i)]->text(), QStringLiteral("C%1").arg(i + 2));

    // A second choice of the item is not offered; closing offers it again.
    item("mnuTastiera")->trigger();
    EXPECT_EQ(kbd(), w);
    midi.clearLog();
    closeKbd();
    EXPECT_EQ(kbd(), nullptr);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{AllNotesOff});
    EXPECT_FALSE(KbdOpen);
    EXPECT_TRUE(enabled("mnuTastiera"));
    EXPECT_EQ(OtherWinCount, 0);
    EXPECT_EQ(WinLayout[WinKbd].State, 0);
}

TEST_F(Keyboard, SavedOctaveZeroSendsNoStartingSplit)
{
    KbdSettings[4] = 0;
    OpenWithOutput();
    frmTastiera* w = open();
    std::vector<QByteArray> expected = FirstRunOpening();
    expected.erase(expected.begin());
    EXPECT_EQ(midi.sent(), expected);
    EXPECT_EQ(w->Label1[0]->text(), "C0");
    EXPECT_EQ(w->Label1[5]->text(), "C5");
    midi.clearLog();
    click(0);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 12, 64}), Bytes({0x80, 12, 64})}));
}

TEST_F(Keyboard, KeysPlayUnderTheMouse)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->VScroll[SliderVelOn]->SetValue(100);
    w->VScroll[SliderVelOff]->SetValue(20);
    midi.clearLog();

    // 36 white keys edge to edge, 25 black ones above them.
    int white = 0;
    for (int i = 0; i < KbdKeyCount; ++i) {
        QWidget* key = w->Key[static_cast<size_t>(i)];
        if (KbdKeyIsBlack(i)) {
            EXPECT_EQ(w->Frame1->childAt(key->geometry().center()), key) << i;
            EXPECT_EQ(key->height(), twipsToPixelsY(KbdBlackHeight));
        } else {
            EXPECT_EQ(key->x(), twipsToPixelsX(white * KbdWhiteWidth)) << i;
            ++white;
        }
    }
    EXPECT_EQ(white, 36);

    QWidget* c4 = w->Key[24];
    mouse(c4, QEvent::MouseButtonPress, QPoint(4, 10));
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x90, 0x3C, 100})});
    EXPECT_EQ(w->Text1->text(), "C/Do (60)");
    EXPECT_TRUE(w->Model().Dot[24]);
    mouse(c4, QEvent::MouseButtonRelease, QPoint(4, 10));
    EXPECT_EQ(midi.sent().back(), Bytes({0x80, 0x3C, 20}));
    EXPECT_EQ(w->Text1->text(), "");

    // The right button plays too, without the Edit menu; on the background it opens it.
    QContextMenuEvent onKey(QContextMenuEvent::Mouse, QPoint(4, 10), c4->mapToGlobal(QPoint(4, 10)));
    QCoreApplication::sendEvent(c4, &onKey);
    EXPECT_FALSE(main->mnuModifica->isVisible());
    QContextMenuEvent onBody(QContextMenuEvent::Mouse, QPoint(2, 2), w->Body()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(w->Body(), &onBody);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();

    // Hover: "Click Key" off; the pointer on a key sounds it, on the background ends it.
    w->CheckClickKey->click();
    EXPECT_FALSE(w->CheckHoldNote->isEnabled());
    midi.clearLog();
    mouse(w->Key[26], QEvent::MouseMove, QPoint(4, 10));
    mouse(w->Body(), QEvent::MouseMove, QPoint(2, 2));
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 62, 100}), Bytes({0x80, 62, 20})}));
    // The lowest strip of a white key, in the key's pixels.
    mouse(w->Key[26], QEvent::MouseMove, QPoint(4, 10));
    midi.clearLog();
    mouse(w->Key[26], QEvent::MouseMove, QPoint(4, w->Key[26]->height() - 1));
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x80, 62, 64})});
}

TEST_F(Keyboard, HoldChordShowsItsDotsAndButtons)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->CheckHoldNote->click();
    EXPECT_TRUE(w->CommHoldChord->isEnabled());
    for (const int i : {24, 28, 31})
        click(i);
    w->CommHoldChord->click();
    EXPECT_FALSE(w->CommHoldChord->isEnabled());
    midi.clearLog();
    click(26);
    EXPECT_EQ(midi.sent().front(), AllNotesOff);
    EXPECT_EQ(midi.sent().size(), 4u);
    for (int i = 0; i < KbdKeyCount; ++i)
        EXPECT_EQ(w->Model().Dot[static_cast<size_t>(i)], i == 26 || i == 30 || i == 33) << i;
    EXPECT_EQ(w->Text1->text(), "A/La (69)");
    w->CommAllNoteOff->click();
    EXPECT_TRUE(w->CommHoldChord->isEnabled()) << "back in hold";
    EXPECT_EQ(w->Text1->text(), "");
}

TEST_F(Keyboard, PickingAnotherChannelEndsTheHeldNotesWhereTheySound)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->VScroll[SliderVelOff]->SetValue(20);
    w->CheckHoldNote->click();
    for (const int i : {24, 28})
        click(i);
    midi.clearLog();
    // The user steps the channel list from "  1" to "  2" with the arrow key.
    w->Combo1->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(w->Combo1, &down);
    ASSERT_EQ(w->Combo1->currentIndex(), 1);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x80, 60, 20}), Bytes({0x80, 64, 20})}));
    EXPECT_FALSE(w->Model().Dot[24]);
    EXPECT_FALSE(w->Model().Dot[28]);
    EXPECT_EQ(w->Text1->text(), "");
    midi.clearLog();
    click(24);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x91, 60, 64})}) << "a new note on the new channel";
}

TEST_F(Keyboard, AKeyHeldAcrossAChannelChangeEndsOnlyWhereItSounded)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->VScroll[SliderVelOff]->SetValue(30);
    ASSERT_TRUE(w->CheckClickKey->isChecked());
    ASSERT_FALSE(w->CheckHoldNote->isChecked());
    w->Combo1->setCurrentIndex(1); // channel 2
    w->Combo1->setFocus();
    midi.clearLog();

    // The mouse button goes down on E4; while it is held the user steps the channel list
    // to "  6" with the arrow keys, then lets the button go.
    QWidget* e4 = w->Key[28];
    mouse(e4, QEvent::MouseButtonPress, QPoint(4, 10));
    ASSERT_EQ(midi.sent().size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(midi.sent()[0][0]), 0x91);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    for (int step = 0; step < 4; ++step)
        QCoreApplication::sendEvent(w->Combo1, &down);
    ASSERT_EQ(w->Combo1->currentIndex(), 5);
    mouse(e4, QEvent::MouseButtonRelease, QPoint(4, 10));
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{midi.sent()[0], Bytes({0x81, 64, 30})}))
        << "one Note Off, on channel 2 where the note sounded";

    // The next key plays and ends on the new channel.
    midi.clearLog();
    click(28);
    ASSERT_EQ(midi.sent().size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(midi.sent()[0][0]), 0x95);
    EXPECT_EQ(midi.sent()[1], Bytes({0x85, 64, 30}));
}

TEST_F(Keyboard, EveryNoteEndsOnceWhateverTheHandDoesMeanwhile)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->VScroll[SliderVelOn]->SetValue(100);
    w->VScroll[SliderVelOff]->SetValue(30);
    ASSERT_TRUE(w->CheckClickKey->isChecked());
    ASSERT_EQ(w->HScroll1->value(), 2);
    midi.clearLog();
    test::SoundingNotes instrument;
    size_t taken = 0;
    QWidget* c4 = w->Key[24];

    // The octave moved by the wheel over the octave bar while the button holds C4 down.
    press(c4, Qt::LeftButton, Qt::LeftButton);
    wheel(w->HScroll1, Qt::LeftButton);
    ASSERT_EQ(w->HScroll1->value(), 3);
    release(c4, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 60, 100}), Split(60), Bytes({0x80, 60, 30})}));
    EXPECT_FALSE(w->Model().Dot[12]) << "no dot left on the key that now shows 60";
    EXPECT_FALSE(w->Model().Dot[24]);

    // A second button on the key held down, let go first or last.
    for (const bool rightFirst : {true, false}) {
        midi.clearLog();
        press(c4, Qt::LeftButton, Qt::LeftButton);
        press(c4, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        if (rightFirst) {
            release(c4, Qt::RightButton, Qt::LeftButton);
            EXPECT_EQ(midi.sent().size(), 1u) << "the left button still holds the key";
            release(c4, Qt::LeftButton, Qt::NoButton);
        } else {
            release(c4, Qt::LeftButton, Qt::RightButton);
            release(c4, Qt::RightButton, Qt::NoButton);
        }
        EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 72, 100}), Bytes({0x80, 72, 30})})) << rightFirst;
    }

    // Octave 0, Hold Note on, a click on note 24; octave 2, Hold Note off; note 60 held down
    // while the arrow keys step the channel list from 1 to 4; the release.
    midi.clearLog();
    wheel(w->HScroll1, Qt::NoButton, -3);
    ASSERT_EQ(w->HScroll1->value(), 0);
    QTest::mouseClick(w->CheckHoldNote, Qt::LeftButton);
    ASSERT_TRUE(w->CheckHoldNote->isChecked());
    click(12);
    wheel(w->HScroll1, Qt::NoButton, 2);
    ASSERT_EQ(w->HScroll1->value(), 2);
    QTest::mouseClick(w->CheckHoldNote, Qt::LeftButton);
    ASSERT_FALSE(w->CheckHoldNote->isChecked());
    press(c4, Qt::LeftButton, Qt::LeftButton);
    w->Combo1->setFocus();
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(w->Combo1, Qt::Key_Down);
    ASSERT_EQ(w->Combo1->currentIndex(), 3);
    release(c4, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Split(60), Split(60), Split(60), AllNotesOff, Bytes({0x90, 24, 100}),
                                                    Split(60), Split(60), AllNotesOff, Bytes({0x90, 60, 100}),
                                                    Bytes({0x80, 60, 30})}));
    instrument.takeFrom(midi.sent(), taken);

    // The window closed from the keyboard (Space on its Close button) while the mouse button
    // holds a key; the release after.
    midi.clearLog();
    taken = 0;
    w->CommClose->setFocus();
    press(c4, Qt::LeftButton, Qt::LeftButton);
    QTest::keyClick(w->CommClose, Qt::Key_Space);
    release(c4, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(kbd(), nullptr) << "closed";
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x93, 60, 100}), Bytes({0xB3, 0x7B, 0x00})}));
    instrument.takeFrom(midi.sent(), taken);
    EXPECT_TRUE(instrument.faults.empty()) << instrument.faults.front();
    EXPECT_TRUE(instrument.sounding.empty()) << "nothing hangs";
}

TEST_F(Keyboard, ANoteLostAfterAnEarlierDumpFailedIsShownWithoutAnotherKey)
{
    OpenWithOutput();
    open();
    boxes.clear();
    // A dump failed while the output was stalled; the next key shows that failure.
    midi.pendingMicros = 1000000;
    midi.failLeaving(MidiErrNotReady);
    click(24);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 267)"});

    // The key's notes are lost in the stall too: the window shows that by itself, without
    // another key, as it does when nothing failed before.
    midi.pendingFailures.shortResult = MidiErrNotReady;
    timers.advance(1000);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 267)",
                                                "Error accessing MIDI output device (Cod Err: 467)"}));
}

// A box that opens while the mouse button holds a key down takes the mouse: the release the
// user makes while reading it never reaches the key. The key lets go as the box opens (or,
// when the key's own Note On opened it, once the press has been played), so the note its
// press struck ends, once, after its Note On, and the keys play on after the box.
TEST_F(Keyboard, ABoxOpeningWhileAKeyIsHeldEndsItsNote)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->VScroll[SliderVelOn]->SetValue(100);
    w->VScroll[SliderVelOff]->SetValue(30);
    ASSERT_TRUE(w->CheckClickKey->isChecked());
    ASSERT_FALSE(w->CheckHoldNote->isChecked());
    QWidget* top = w->window();
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    QWindow* win = top->windowHandle();
    ASSERT_NE(win, nullptr);
    // The left edge of a white key with no black key beside it on the left (C, F).
    const auto at = [&](int key) {
        QWidget* k = w->Key[static_cast<size_t>(key)];
        return k->mapTo(top, QPoint(4, k->height() / 2));
    };
    // `act` opens a real box; the user lets go of the mouse to read it, then presses Enter.
    const auto readingTheBox = [&](const std::function<void()>& act) {
        setMessageBoxes(nullptr);
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            QTest::mouseRelease(win, Qt::LeftButton, {}, at(24));
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Should the box not be found, nothing may wait for a user.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
        guard.start(10000);
        act();
        guard.stop();
        setMessageBoxes(&boxes);
        return shown;
    };

    // A mode change still leaving fails while the key is held; the main window's watch shows
    // it a moment later.
    InstrMode = ModeGlobal;
    midi.pendingMicros = 1000000; // what is sent still leaves
    item(QStringLiteral("mnuSongPlay"))->trigger();
    midi.clearLog();
    QTest::mousePress(win, Qt::LeftButton, {}, at(24));
    ASSERT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x90, 60, 100})}) << "the press strikes C4";
    midi.failLeaving(MidiErrNotReady);
    EXPECT_EQ(readingTheBox([&] { timers.advance(1000); }), "Error accessing MIDI output device (Cod Err: 267)");
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30})}))
        << "C4 ended as the box opened";
    EXPECT_FALSE(w->Model().Dot[24]);

    // A dump that failed meanwhile is shown by the key's own send, before its Note On leaves.
    MidiOutClose();
    ASSERT_EQ(MidiOutOpen(), 0);
    midi.pendingMicros = 1000000;
    midi.failLeaving(MidiErrNotReady);
    midi.clearLog();
    EXPECT_EQ(readingTheBox([&] { QTest::mousePress(win, Qt::LeftButton, {}, at(24)); }),
              "Error accessing MIDI output device (Cod Err: 267)");
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30})}))
        << "C4 played, then ended";
    EXPECT_FALSE(w->Model().Dot[24]);

    // The next key the user plays sounds alone and ends at its release.
    midi.pendingMicros = 0;
    QTest::mousePress(win, Qt::LeftButton, {}, at(29));
    QTest::mouseRelease(win, Qt::LeftButton, {}, at(29));
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30}),
                                                    Bytes({0x90, 65, 100}), Bytes({0x80, 65, 30})}));
    test::SoundingNotes instrument;
    size_t taken = 0;
    instrument.takeFrom(midi.sent(), taken);
    EXPECT_TRUE(instrument.faults.empty()) << instrument.faults.front();
    EXPECT_TRUE(instrument.sounding.empty()) << "nothing hangs";
}

// A menu opened from the keys (its Alt shortcut) while the mouse button holds a key down
// takes the mouse too: the release the user makes goes to the menu, and the key goes up with
// it all the same.
TEST_F(Keyboard, AMenuOpenedWhileAKeyIsHeldLeavesNoNoteSounding)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->VScroll[SliderVelOn]->SetValue(100);
    w->VScroll[SliderVelOff]->SetValue(30);
    auto* top = qobject_cast<QMainWindow*>(w->window());
    ASSERT_NE(top, nullptr);
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    QWindow* win = top->windowHandle();
    const auto at = [&](int key) {
        QWidget* k = w->Key[static_cast<size_t>(key)];
        return k->mapTo(top, QPoint(4, k->height() / 2));
    };
    midi.clearLog();
    QTest::mousePress(win, Qt::LeftButton, {}, at(24));
    ASSERT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x90, 60, 100})});
    QAction* first = top->menuBar()->actions().first();
    QTest::keyClick(top, QKeySequence::mnemonic(first->text())[0].key(), Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the menu is open";
    QTest::mouseRelease(win, Qt::LeftButton, {}, at(24));
    if (QWidget* menu = QApplication::activePopupWidget())
        QTest::keyClick(menu, Qt::Key_Escape);
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30})}));
    EXPECT_FALSE(w->Model().Dot[24]);

    // The next key sounds alone and ends at its release.
    QTest::mousePress(win, Qt::LeftButton, {}, at(29));
    QTest::mouseRelease(win, Qt::LeftButton, {}, at(29));
    test::SoundingNotes instrument;
    size_t taken = 0;
    instrument.takeFrom(midi.sent(), taken);
    EXPECT_TRUE(instrument.faults.empty()) << instrument.faults.front();
    EXPECT_TRUE(instrument.sounding.empty()) << "nothing hangs";
}

TEST_F(Keyboard, ArrangementEditorsSplitMovesTheMarker)
{
    OpenWithOutput();
    frmTastiera* w = open();
    midi.clearLog();
    // The arrangement editor's split slider goes through this seam while KbdOpen.
    ASSERT_TRUE(KbdOpen);
    KbdSplitSet(72);
    EXPECT_EQ(w->VScroll1->Value(), 72);
    EXPECT_EQ(w->Text3->text(), " C5");
    const int x = 70 - 135 / 2 + 10 + 3 * (1764 - 1); // octave 3 of the view from C2
    EXPECT_EQ(w->Picture1->pos(), QPoint(twipsToPixelsX(x), twipsToPixelsY(2650 - 240 - 20)));
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Split(72)});
    KbdSplitSet(72);
    EXPECT_EQ(midi.sent().size(), 1u) << "the same note changes nothing";

    // The octave shift sends the split again and moves the marker with the view.
    w->HScroll1->setValue(3);
    EXPECT_EQ(midi.sent().back(), Split(72));
    EXPECT_EQ(w->Picture1->x(), twipsToPixelsX(70 - 135 / 2 + 10 + 2 * (1764 - 1)));
    EXPECT_EQ(w->Label1[0]->text(), "C3");

    closeKbd();
    midi.clearLog();
    KbdSplitSet(50);
    EXPECT_TRUE(midi.sent().empty()) << "no keyboard, nothing";
    EXPECT_EQ(KbdSettings[16], 72);
}

TEST_F(Keyboard, DisabledTextsReadOnTheGreyWindow)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->CommSongPlay->click();
    w->CheckClickKey->click();
    ASSERT_FALSE(w->Label1[8]->isEnabled());
    ASSERT_FALSE(w->CheckHoldNote->isEnabled());
    // Grey letters, clearly darker than the window's #C0C0C0, with a white edge.
    for (QWidget* disabled : {static_cast<QWidget*>(w->Label1[8]), static_cast<QWidget*>(w->CheckHoldNote)}) {
        const QImage image = disabled->grab().toImage();
        int dark = 0;
        int white = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int lightness = image.pixelColor(x, y).lightness();
                dark += lightness <= 144 ? 1 : 0;
                white += lightness >= 240 ? 1 : 0;
            }
        }
        EXPECT_GE(dark, 10) << disabled->objectName().toStdString();
        EXPECT_GE(white, 10) << disabled->objectName().toStdString();
    }
}

TEST_F(Keyboard, TheSplitMarkerStandsOverEveryNoteInEveryView)
{
    OpenWithOutput();
    frmTastiera* w = open();
    ASSERT_NE(w, nullptr);
    // Where the marker stands within an octave, by note mod 12 (W the width of a white key),
    // and its place over the lowest C of the view.
    constexpr int W = 252;
    const int offset[12] = {0,           150,         W + 60,      W + 190,     2 * W + 90,  3 * W,
                            3 * W + 150, 4 * W + 55,  4 * W + 177, 5 * W + 68,  5 * W + 190, 6 * W + 80};
    const int x0 = 70 - 135 / 2 + 10;
    const int top = twipsToPixelsY(2650 - 240 - 20);
    const char* letters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    const bool sharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    auto key = [](QWidget* target, int k) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, k, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
    };
    // The octave slider's four views, from C1 to C4, each a click on its right arrow; in each
    // the split slider's End key goes to its lowest note, and each click on its up arrow one
    // semitone higher.
    auto arrow = [](QScrollBar* bar, QStyle::SubControl part) {
        test::ClickAt(bar, test::ScrollPart(bar, part).center());
    };
    key(w->HScroll1, Qt::Key_Home);
    for (int view = 0; view <= 3; ++view) {
        if (view > 0)
            arrow(w->HScroll1, QStyle::SC_ScrollBarAddLine);
        ASSERT_EQ(w->HScroll1->value(), view);
        key(w->VScroll1, Qt::Key_End);
        for (int note = KbdSplitLow; note <= KbdSplitHigh; ++note) {
            SCOPED_TRACE(testing::Message() << "view " << view << ", note " << note);
            midi.clearLog();
            if (note > KbdSplitLow)
                arrow(w->VScroll1, QStyle::SC_ScrollBarSubLine);
            ASSERT_EQ(w->VScroll1->Value(), note);
            const int octave = (note - 36) / 12 + 2;
            const int o = octave - view; // -1 .. 7: the octave counted from the view's lowest
            const int x = x0 + o * (7 * W - o / 2) + offset[note % 12];
            EXPECT_EQ(w->Picture1->pos(), QPoint(twipsToPixelsX(x), top));
            EXPECT_EQ(w->Text3->text(),
                      QStringLiteral(" %1%2%3").arg(letters[note % 12]).arg(octave).arg(sharp[note % 12] ? "#" : ""));
            if (note > KbdSplitLow) {
                EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Split(note)});
            }
        }
    }
    EXPECT_TRUE(w->Picture1->isVisible());
}

TEST_F(Keyboard, SplitControlsFollowTheMode)
{
    OpenWithOutput();
    InstrMode = ModeSongPlay;
    frmTastiera* w = open();
    const auto splitOn = [&](bool on) {
        EXPECT_EQ(w->Picture1->isHidden(), !on);
        EXPECT_EQ(w->Picture1->isEnabled(), on);
        EXPECT_EQ(w->Picture2->isEnabled(), on);
        EXPECT_EQ(w->Text3->isEnabled(), on);
        EXPECT_EQ(w->VScroll1->isEnabled(), on);
        EXPECT_EQ(w->Label1[8]->isEnabled(), on);
    };
    splitOn(false);
    midi.clearLog();
    w->CommArrPlay->click();
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{ModeChangeMsg(0x0A), AllNotesOff}));
    EXPECT_EQ(main->LabelMode->text(), "ARR PLAY");
    splitOn(true);
    w->CommSongPlay->click();
    splitOn(false);
    closeKbd();

    // BACK.SEQ. and PROGRAM leave the controls as they are.
    InstrMode = ModeBackSeq;
    w = open();
    splitOn(true);
}

TEST_F(Keyboard, SizeRules)
{
    OpenMain();
    frmTastiera* w = open();
    // First opening: top left, the natural size, stored as the kind's full size.
    EXPECT_EQ(w->TopTwips(), 0);
    EXPECT_EQ(w->LeftTwips(), 0);
    const WinSizeRec full = KindSizeTab[WinKbd];
    EXPECT_NEAR(full.Width, 9325, 15);
    EXPECT_NEAR(full.Height, 5606, 15);
    EXPECT_EQ(w->WidthTwips(), full.Width);
    EXPECT_EQ(w->HeightTwips(), full.Height);
    EXPECT_EQ(WinLayout[WinKbd].State, 1);
    EXPECT_FALSE(enabled("mnuIngrandisci"));
    // The bottom row fits inside.
    EXPECT_LE(w->CommClose->geometry().bottom(), w->Body()->height());
    EXPECT_LE(w->CommClose->geometry().right(), w->Body()->width());

    w->resize(w->width() + 100, w->height() + 50);
    EXPECT_EQ(w->WidthTwips(), full.Width);
    EXPECT_EQ(w->HeightTwips(), full.Height);

    w->SetGeometryTwips(300, 600, 4500, 6000);
    EXPECT_EQ(WinLayout[WinKbd].Height, 4500);
    EXPECT_EQ(WinLayout[WinKbd].Width, 6000);
    EXPECT_TRUE(enabled("mnuIngrandisci"));
    closeKbd();
    EXPECT_EQ(WinLayout[WinKbd].Top, 300);
    EXPECT_EQ(WinLayout[WinKbd].Left, 600);
    w = open();
    EXPECT_EQ(w->TopTwips(), 300);
    EXPECT_EQ(w->LeftTwips(), 600);
    EXPECT_EQ(w->HeightTwips(), 4500);
    EXPECT_EQ(w->WidthTwips(), 6000);
}

TEST_F(Keyboard, ClosingStoresAndOpeningRestores)
{
    OpenWithOutput();
    frmTastiera* w = open();
    w->Combo1->setCurrentIndex(4);
    w->CheckHoldNote->click();
    w->HScroll1->setValue(3);
    w->VScroll[SliderVolume]->SetValue(90);
    w->VScroll[SliderReverb]->SetValue(20);
    w->VScroll[SliderVelOff]->SetValue(10);
    w->VScroll1->SetValue(70);
    midi.clearLog();
    closeKbd();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0xB4, 0x7B, 0x00})}) << "on the window's channel";
    const std::array<uint8_t, 17> stored = {0, 4, 1, 1, 3, 90, 64, 64, 10, 0, 0, 64, 0, 0, 20, 0, 70};
    EXPECT_EQ(KbdSettings, stored);

    const auto restored = [&](frmTastiera* k) {
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->Combo1->currentIndex(), 4);
        EXPECT_TRUE(k->CheckClickKey->isChecked());
        EXPECT_TRUE(k->CheckHoldNote->isChecked());
        EXPECT_TRUE(k->CommHoldChord->isEnabled());
        EXPECT_EQ(k->HScroll1->value(), 3);
        EXPECT_EQ(k->Label1[0]->text(), "C3");
        EXPECT_EQ(k->VScroll[SliderVolume]->Value(), 90);
        EXPECT_EQ(k->Label3[SliderReverb]->text(), "20");
        EXPECT_EQ(k->VScroll[SliderVelOff]->Value(), 10);
        EXPECT_EQ(k->VScroll1->Value(), 70);
        EXPECT_EQ(k->Text3->text(), " A4#");
    };
    midi.clearLog();
    restored(open());
    // Hold Note restored on sends All Notes Off on the restored channel, after the split the
    // octave shift sends and before the sliders.
    ASSERT_GE(midi.sent().size(), 3u);
    EXPECT_EQ(midi.sent()[0], Split(36));
    EXPECT_EQ(midi.sent()[1], Bytes({0xB4, 0x7B, 0x00}));
    EXPECT_EQ(midi.sent()[2], Bytes({0xB4, 0x07, 90}));
    EXPECT_EQ(midi.sent().back(), Split(70));

    // The main window closes with the keyboard open; the next start restores it all.
    ASSERT_TRUE(CloseMain());
    EXPECT_FALSE(KbdOpen);
    EXPECT_EQ(WinLayout[WinKbd].State, 0);
    SettingsSetDefaults();
    ASSERT_NE(KbdSettings, stored);
    QByteArray image;
    ASSERT_EQ(SettingsFileRead(SettingsPath, image), SettingsIo::Ok);
    ASSERT_TRUE(SettingsDecode(image));
    EXPECT_EQ(KbdSettings, stored);
    OpenWithOutput();
    restored(open());
}

TEST_F(Keyboard, DisplayFieldsAreGreenOnBlack)
{
    OpenMain();
    frmTastiera* w = open();
    for (QWidget* field : {static_cast<QWidget*>(w->Text1), static_cast<QWidget*>(w->Text3),
                           static_cast<QWidget*>(w->Combo1), static_cast<QWidget*>(w->Label3[0])})
        EXPECT_TRUE(field->styleSheet().contains("#00FF00")) << field->objectName().toStdString();
    EXPECT_TRUE(w->Text1->isReadOnly());
    EXPECT_TRUE(w->Text3->isReadOnly());
}
