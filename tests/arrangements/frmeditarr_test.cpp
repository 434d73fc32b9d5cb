// The arrangement editor window and the factory style lists offscreen: opened from an
// arrangement file window, its second page built late, edits reaching the recording MIDI
// output, picks, the store-back and the close question.

#include "arrangements/arredit.h"
#include "arrangements/arreditmap.h"
#include "arrangements/arrlist.h"
#include "arrangements/frmeditarr.h"
#include "arrangements/frmstyab.h"
#include "arrwindow.h"
#include "base/arrpick.h"
#include "base/factorytables.h"
#include "files/windoc.h"
#include "mainwin/lazypage.h"
#include "mainwin/windesign.h"
#include "midi/displaystyle.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "support/midifixture.h"
#include "support/mouseclicks.h"
#include "support/shownlook.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <limits>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QImage>
#include <QPushButton>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

using namespace v40;
using test::ClickAt;
using test::ScrollPart;
using test::Bytes;
using test::Rec;
using test::WithTrack;

namespace {

QByteArray Param(int param, int lo, int hi)
{
    return Bytes({0xF0, 0x42, 0x30, 0x4D, 0x41, param, lo, hi, 0xF7});
}

class EditArr : public test::ArrWindowTest {
protected:
    // File > Open Arr of a file with a few arrangements, a click on `row` and Edit.
    frmEditArr* OpenEditor(const QString& name = QStringLiteral("Show"), int row = 1)
    {
        Start();
        ArrRecord ballad = WithTrack(Rec("Ballad", 0, 10), ArrTrackBass, PrgBankCD, 67);
        ballad.setTempo(120);
        ballad.setSplitPoint(60);
        file(name + ".arr", test::ArrFile({{0, Rec("Pop", 0, 5)}, {1, ballad}, {2, Rec("Jazz", 0, 70)}}));
        window = Open(name);
        if (!window)
            return nullptr;
        Click(window, row);
        window->CommEdit->click();
        midi.clearLog();
        return qobject_cast<frmEditArr*>(FrmEditArrInst.data());
    }
    // A left mouse press on a widget.
    static void Press(QWidget* w)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    static void Type(QComboBox* box, const QString& text)
    {
        box->lineEdit()->setText(text);
        emit box->lineEdit()->textEdited(text);
    }
    int Buf(int pos) const { return DocByte(ArrEditBuf, pos); }

    frmArrU* window = nullptr;
};

} // namespace

TEST_F(EditArr, EditOnARowOpensTheEditorFilledFromIt)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    EXPECT_TRUE(ArrEditOpen);
    EXPECT_FALSE(ArrEditChanged);
    EXPECT_FALSE(window->CommEdit->isEnabled());
    EXPECT_EQ(e->windowTitle(), "Edit Arrangement  Show.arr / Ballad");
    EXPECT_EQ(e->Text1[0]->text(), "Ballad");
    EXPECT_EQ(e->StyleLabel->text(), "Style (A23)");
    EXPECT_EQ(e->Text1[1]->text(), QString::fromLatin1(bytes::rtrim(StyleNames(10))));
    EXPECT_EQ(e->VScroll1[0]->Value(), 120);
    EXPECT_EQ(e->Label1[3]->text(), "C4");
    EXPECT_EQ(e->Text1[3 + 2 * ArrTrackBass]->text(), "D 14");
    EXPECT_EQ(e->SSTab1->count(), 2);
    EXPECT_EQ(e->SSTab1->tabText(0), "General, Drum, Percussion, Bass");
    EXPECT_TRUE(sent().empty()) << "filling sends nothing";

    // Its place: the kind's layout row, at its natural size the first time.
    EXPECT_EQ(WinLayout[WinEditArr].State, 1);
    EXPECT_EQ(KindSizeTab[WinEditArr].Width, e->NaturalSizeTwips().width());
    EXPECT_EQ(e->WidthTwips(), e->NaturalSizeTwips().width());

    // A row click while it is open refills it, and the refill sends nothing either.
    Click(window, 2);
    EXPECT_EQ(e->Text1[0]->text(), "Jazz");
    EXPECT_EQ(e->StyleLabel->text(), "Style (B17)");
    for (const QByteArray& m : sent())
        EXPECT_NE(static_cast<uint8_t>(m.size() > 4 ? m[4] : 0), 0x41) << "no parameter change";

    // The double click and Edit > Edit open the same editor on their row.
    ASSERT_TRUE(e->close());
    EXPECT_FALSE(ArrEditOpen);
    EXPECT_EQ(WinLayout[WinEditArr].State, 0);
    Click(window, 0);
    emit window->List1->doubleClicked(window->List1->model()->index(0, 0));
    ASSERT_TRUE(ChildOpen(FrmEditArrInst));
    EXPECT_EQ(qobject_cast<frmEditArr*>(FrmEditArrInst.data())->Text1[0]->text(), "Pop");
    ASSERT_TRUE(FrmEditArrInst->close());
    Click(window, 2);
    ASSERT_TRUE(enabled("mnuEdit"));
    item("mnuEdit")->trigger();
    timers.advance(10);
    ASSERT_TRUE(ChildOpen(FrmEditArrInst));
    EXPECT_EQ(qobject_cast<frmEditArr*>(FrmEditArrInst.data())->Text1[0]->text(), "Jazz");
}

TEST_F(EditArr, BytesOutOfRangeShowTheirStandInsAndStayAsStored)
{
    Start();
    // Record offsets: tempo 21, split 23, transpose 25; the bass track's C/D send byte.
    const int bassSend = 39 + 8 * ArrTrackBass + 4;
    ArrRecord odd = Rec("Odd", 0, 10);
    odd.setU8(21, 0);
    odd.setU8(23, 0);
    odd.setU8(25, 12);
    odd.setU8(bassSend, 0x3C);
    file("Odd.arr", test::ArrFile({{0, odd}}));
    window = Open("Odd");
    ASSERT_TRUE(window);
    Click(window, 0);
    const QByteArray docBefore = window->Tag;
    midi.clearLog();
    window->CommEdit->click();
    auto* e = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
    ASSERT_TRUE(e);

    EXPECT_EQ(e->VScroll1[0]->Value(), 40);
    EXPECT_EQ(e->Label1[0]->text(), "40");
    EXPECT_EQ(e->HScroll1[0]->value(), 60);
    EXPECT_EQ(e->Label1[3]->text(), "C4");
    EXPECT_EQ(e->Combo1[4]->currentText(), " +11");
    EXPECT_EQ(e->Combo2[ArrEditTrackCombos * ArrTrackBass]->currentText(), "PRG");
    EXPECT_EQ(e->Combo2[ArrEditTrackCombos * ArrTrackBass + 1]->currentText(), " 0");

    // Showing wrote nothing: the buffer holds the bytes as stored, nothing went out, and the
    // editor closes without a question, leaving the document as it was.
    EXPECT_EQ(Buf(22), 0);
    EXPECT_EQ(Buf(24), 0);
    EXPECT_EQ(Buf(26), 12);
    EXPECT_EQ(Buf(bassSend + 1), 0x3C);
    EXPECT_FALSE(ArrEditChanged);
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(e->close());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(window->Tag, docBefore);
}

TEST_F(EditArr, EditsReachTheInstrumentAsTheirParameterChanges)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    e->VScroll1[0]->SetValue(200);
    EXPECT_EQ(Buf(22), 170);
    EXPECT_EQ(e->Label1[0]->text(), "200");
    e->Combo1[4]->setCurrentIndex(12); // " -1"
    EXPECT_EQ(Buf(26), 255);
    e->Check1[6]->setChecked(true); // Bass Inversion: stored only
    EXPECT_EQ(Buf(29) & 4, 4);
    const int bassPan = 2 + 2 * ArrTrackBass;
    e->VScroll1[bassPan]->SetValue(1);
    EXPECT_EQ(e->Label2[bassPan]->text(), "OFF");
    e->Combo2[6 * ArrTrackDrum + 5]->setCurrentIndex(12); // Drum wrap-around: stored only
    e->HScroll1[0]->setValue(61);
    EXPECT_EQ(e->Label1[3]->text(), "C4#");
    e->EffComm[1]->click();
    EXPECT_EQ(e->EffComm[1]->text(), "Off");
    EXPECT_EQ(sent(), (std::vector<QByteArray>{Param(0, 0x48, 0x01), Param(3, 0x7F, 0x7F), Param(32, 0x7F, 0x7F),
                                               Param(2, 61, 0), Param(9, 0, 0)}));
    EXPECT_TRUE(ArrEditChanged);

    // With the on-screen keyboard open its split follows the arrangement's.
    std::vector<int> split;
    KbdSplitSetter = [&](int note) { split.push_back(note); };
    e->HScroll1[0]->setValue(62);
    KbdOpen = true;
    e->HScroll1[0]->setValue(64);
    KbdOpen = false;
    KbdSplitSetter = nullptr;
    EXPECT_EQ(split, std::vector<int>{64});

    // Choosing the variation shows its drum map, changes no byte and counts as a change.
    ArrEditChanged = false;
    const QByteArray before = ArrEditBuf;
    ArrEditBuf[31] = 6; // variation 3's map
    e->Combo1[5]->setCurrentIndex(2);
    EXPECT_EQ(e->HScroll1[1]->value(), 6);
    EXPECT_EQ(e->Label1[4]->text(), "6");
    EXPECT_TRUE(ArrEditChanged);
    e->HScroll1[1]->setValue(3);
    EXPECT_EQ(Buf(32), 3) << "the slider writes the map of the variation shown";
    EXPECT_EQ(Buf(30), DocByte(before, 30));
}

TEST_F(EditArr, SoloAndMuteAreLiveAndNotStored)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
    e->CommS[ArrTrackAcc2]->click();
    EXPECT_EQ(sent().size(), 9u);
    EXPECT_EQ(sent()[4], Param(55, 0, 0));
    EXPECT_EQ(sent()[0], Param(15, 1, 0));
    EXPECT_EQ(e->CommM[ArrTrackDrum]->property("colour").toInt(), 1) << "red";
    EXPECT_EQ(e->CommS[ArrTrackAcc2]->property("colour").toInt(), 2) << "green";
    EXPECT_FALSE(ArrEditChanged);
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
}

// The flat Solo button answers the mouse as the button it is: activating the editor and turning
// to its page send nothing; a press and release on Solo sends what its click sends and turns it
// green.
TEST_F(EditArr, ASoloPressedWithTheMouseSendsTheSoloAndTurnsGreen)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
    main->activateWindow();
    QCoreApplication::processEvents();
    QTabBar* tabs = e->SSTab1->tabBar();
    ClickAt(tabs, tabs->tabRect(1).center());
    ASSERT_EQ(e->SSTab1->currentIndex(), 1);
    EXPECT_TRUE(sent().empty()) << "activation and the page turn send nothing";
    QPushButton* solo = e->CommS[ArrTrackAcc2];
    ClickAt(solo, solo->rect().center());
    ASSERT_EQ(sent().size(), 9u);
    EXPECT_EQ(sent()[0], Param(15, 1, 0));
    EXPECT_EQ(sent()[4], Param(55, 0, 0));
    EXPECT_EQ(solo->property("colour").toInt(), 2) << "green";
    EXPECT_EQ(e->CommM[ArrTrackDrum]->property("colour").toInt(), 1) << "red";
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
}

// A mute whose message fails while it leaves the output is told at once, in the editor, not
// at the user's next click; the System Exclusive sends stop after it.
TEST_F(EditArr, AParameterChangeThatFailsWhileItLeavesIsShownAtOnce)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
    midi.pendingMicros = 1000000;
    QPushButton* mute = e->CommM[ArrTrackDrum];
    ClickAt(mute, mute->rect().center());
    ASSERT_FALSE(sent().empty());
    midi.failLeaving(MidiErrNoDevice);
    EXPECT_TRUE(boxes.shown().empty());
    timers.advance(100);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"});
    midi.clearLog();
    ClickAt(mute, mute->rect().center());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(boxes.shown().size(), 1u);
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
}

// The second page (the tracks from ACC1 on) is built when the user turns to it or the
// window's code first reaches one of its controls. Built after a refill and a solo, it shows
// the arrangement shown then and the buttons' colours, building it sends and stores nothing,
// and its edits send as they always did.
TEST_F(EditArr, TheSecondPageBuiltLateShowsTheArrangementSendsNothingAndItsEditsSend)
{
    ArrRecord tracks = Rec("Tracks", 0, 20);
    for (int t = ArrTrackAcc1; t < ArrTrackCount; ++t) {
        tracks = WithTrack(tracks, t, PrgBankCD, 10 + t);
        ArrTrackBlock b = tracks.track(t);
        b.setVolume(90 + t);
        b.setPan(t);
        b.setSendC(t % 8);
        b.setOctave(t % 3 - 1);
        b.setOutputStatus(t % 3);
        b.setWrapAround(t);
        tracks.setTrack(t, b);
    }
    Start();
    file("Tracks.arr", test::ArrFile({{0, Rec("Plain", 0, 5)}, {1, tracks}}));
    window = Open("Tracks");
    ASSERT_TRUE(window);
    for (const bool byTab : {true, false}) {
        SCOPED_TRACE(byTab ? "turned to by its tab" : "reached by the code");
        Click(window, 0);
        window->CommEdit->click();
        auto* e = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
        ASSERT_TRUE(e);
        auto* second = dynamic_cast<LazyPage*>(e->SSTab1->widget(1));
        ASSERT_TRUE(second);
        ArrTrkMute.fill(0);
        ArrTrkSolo.fill(0);
        e->CommS[ArrTrackDrum]->click(); // live: the other tracks' M buttons turn red
        Click(window, 1);
        EXPECT_FALSE(second->Built());
        midi.clearLog();
        const QByteArray filled = ArrEditBuf;

        if (byTab) {
            QTabBar* tabs = e->SSTab1->tabBar();
            ClickAt(tabs, tabs->tabRect(1).center());
            EXPECT_EQ(e->SSTab1->currentIndex(), 1);
            EXPECT_TRUE(second->isVisible());
        } else {
            (void)e->Text1[2 + 2 * ArrTrackAcc1];
            EXPECT_EQ(e->SSTab1->currentIndex(), 0);
        }
        EXPECT_TRUE(second->Built());
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(ArrEditBuf, filled);
        EXPECT_FALSE(ArrEditChanged);

        const ArrEditView view = ArrEditFillView(ArrEditBuf);
        for (int t = ArrTrackAcc1; t < ArrTrackCount; ++t) {
            SCOPED_TRACE(testing::Message() << "track " << t);
            const ArrEditTrackView& tv = view.tracks[t];
            EXPECT_EQ(e->Text1[2 + 2 * t]->text(), tv.program);
            EXPECT_EQ(e->Text1[3 + 2 * t]->text(), tv.bank);
            EXPECT_EQ(e->VScroll1[1 + 2 * t]->Value(), tv.volume);
            EXPECT_EQ(e->Label2[1 + 2 * t]->text(), tv.volumeLabel);
            EXPECT_EQ(e->VScroll1[2 + 2 * t]->Value(), tv.pan);
            EXPECT_EQ(e->Label2[2 + 2 * t]->text(), tv.panLabel);
            for (int k = 0; k < ArrEditTrackCombos; ++k)
                EXPECT_EQ(e->Combo2[ArrEditTrackCombos * t + k]->currentIndex(), tv.combo[k]) << "list " << k;
            EXPECT_EQ(e->CommM[t]->property("colour").toInt(), 1) << "red";
            EXPECT_EQ(e->CommS[t]->property("colour").toInt(), 0);
        }
        EXPECT_EQ(e->Label2[1 + 2 * ArrTrackAcc1]->text(), QString::number(90 + ArrTrackAcc1));

        // An edit on it: the volume of UPPER2 goes out and is stored.
        const int upper2 = 1 + 2 * ArrTrackUpper2;
        e->VScroll1[upper2]->SetValue(64);
        EXPECT_EQ(sent(), (std::vector<QByteArray>{Param(10 + 10 * ArrTrackUpper2 + 1, 64, 0)}));
        EXPECT_EQ(e->Label2[upper2]->text(), "64");
        EXPECT_TRUE(ArrEditChanged);
        ArrTrkMute.fill(0);
        ArrTrkSolo.fill(0);
        ArrEditChanged = false; // closes without the question
        ASSERT_TRUE(e->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EditArr, TypeAheadSelectsOnlyAWholeEntry)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    Type(e->Combo1[0], QStringLiteral("full 2"));
    EXPECT_EQ(e->Combo1[0]->currentIndex(), 1);
    EXPECT_EQ(Buf(23), 1);
    Type(e->Combo1[1], QStringLiteral("->2"));
    EXPECT_EQ(e->Combo1[1]->currentIndex(), 0);
    Type(e->Combo1[1], QStringLiteral(" ->2"));
    EXPECT_EQ(e->Combo1[1]->currentIndex(), 2);
    EXPECT_EQ(sent(), (std::vector<QByteArray>{Param(4, 2, 0)}));
}

TEST_F(EditArr, PicksArmOnTheFieldsAndAnyEditDisarms)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    item("mnuStyB")->trigger();
    ChildWindow* styB = FrmStyABInst[WinStyB];
    ASSERT_TRUE(styB);
    const auto pickRow = [&](int row) { ClickRow(styB->List1, row); };

    // A list click with no pick armed changes nothing.
    const QByteArray before = ArrEditBuf;
    pickRow(10);
    EXPECT_EQ(ArrEditBuf, before);
    EXPECT_FALSE(ArrEditChanged);

    Press(e->Text1[1]);
    EXPECT_TRUE(PickStyle);
    EXPECT_EQ(ArrPartSel[1], 1);
    pickRow(10);
    EXPECT_EQ(Buf(18), 74);
    EXPECT_EQ(Buf(19), 0);
    EXPECT_EQ(e->StyleLabel->text(), "Style (B23)");
    EXPECT_EQ(e->Text1[1]->text(), QString::fromLatin1(bytes::rtrim(StyleNames(74))));
    EXPECT_TRUE(ArrEditChanged);
    EXPECT_TRUE(sent().empty()) << "a style pick sends nothing";

    // A program field moves the highlight and the pick there.
    const int bass = 2 + 2 * ArrTrackBass;
    Press(e->Text1[bass]);
    EXPECT_FALSE(PickStyle);
    EXPECT_TRUE(PickPrg);
    EXPECT_EQ(ArrPartSel[1], 0);
    EXPECT_EQ(ArrPartSel[bass], 1);
    pickRow(20);
    EXPECT_EQ(Buf(18), 74) << "the style list no longer picks";

    // A second click on it disarms; a bank field disarms; so does any edit.
    Press(e->Text1[bass]);
    EXPECT_FALSE(PickPrg);
    Press(e->Text1[1]);
    Press(e->Text1[bass + 1]);
    EXPECT_FALSE(PickStyle);
    Press(e->Text1[1]);
    e->Combo1[6]->setCurrentIndex(2);
    EXPECT_FALSE(PickStyle);
    EXPECT_EQ(ArrPartSel, (std::array<int, ArrPickFieldCount>{}));
    Press(e->Text1[1]);
    e->CommM[0]->click();
    EXPECT_FALSE(PickStyle);
    Press(e->Text1[bass]);
    Press(e->Frames[0]);
    EXPECT_FALSE(PickPrg);
    // Typing the name keeps the pick.
    Press(e->Text1[1]);
    e->Text1[0]->setText(QStringLiteral("Ballad 2"));
    EXPECT_TRUE(PickStyle);
    ArrTrkMute.fill(0);
}

TEST_F(EditArr, AStoreBackRewritesTheRowAndTheStyleBox)
{
    // A companion style file gives the window user styles.
    file("Show.sty", test::styBlock({test::style("Swing", 40), test::style("Waltz", 40)}));
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    ASSERT_EQ(DocByte(window->Tag, HdrStyLinked), 2);
    e->Text1[0]->setText(QStringLiteral("Night"));
    // The style becomes user style 1 (its bank changes).
    ArrEditBuf[17] = 1;
    ArrEditBuf[18] = 1;
    ArrEditChanged = true;
    boxes.queueAnswers({6});
    ASSERT_TRUE(e->close());
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(ArrEditOpen);
    EXPECT_EQ(window->ListText(1).trimmed(), "12 +Night");
    EXPECT_EQ(DocByte(window->Tag, HdrDocModified), 1);
    const ArrRecord stored = ArrDocRecord(window->Tag, 1);
    EXPECT_EQ(stored.styleBank(), 1);
    EXPECT_EQ(stored.name(), QByteArray("Night           "));
    EXPECT_EQ(window->Combo1->itemText(0), "Swing (U11)");
    EXPECT_EQ(window->Combo1->currentText(), "Waltz (U12)");
}

TEST_F(EditArr, AReadOnlySourceRefusesTheStoreBack)
{
    Start();
    file("Locked.arr", test::ArrFile({{0, Rec("Pop", 0, 5)}}));
    dialogs.queueChoice(stem("Locked.arr"), 0, true);
    item("mnuApriArr")->trigger();
    window = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(window);
    ASSERT_EQ(DocByte(window->Tag, HdrReadOnly), 1);
    Click(window, 0);
    window->CommEdit->click();
    auto* e = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
    ASSERT_TRUE(e);
    const QByteArray doc = window->Tag;
    e->Text1[0]->setText(QStringLiteral("Renamed"));
    EXPECT_EQ(ArrEditStore(), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(17, {}));
    EXPECT_EQ(boxes.shown()[0].title, e->windowTitle());
    EXPECT_EQ(window->Tag, doc);
    EXPECT_EQ(window->ListText(0).trimmed(), "11  Pop");
    EXPECT_TRUE(ArrEditChanged);

    // Yes to the close question: the message again, and the editor closes all the same.
    boxes.clear();
    boxes.queueAnswers({6});
    EXPECT_TRUE(e->close());
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(window->Tag, doc);
}

TEST_F(EditArr, CancelOnTheCloseQuestionKeepsEverythingOpen)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    e->Combo1[3]->setCurrentIndex(1);
    ASSERT_TRUE(ArrEditChanged);

    boxes.queueAnswers({2});
    EXPECT_FALSE(e->close());
    EXPECT_TRUE(ChildOpen(FrmEditArrInst));

    // From the arrangement window's close, and from the main window's.
    boxes.queueAnswers({2});
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_TRUE(ChildOpen(FrmEditArrInst));
    boxes.queueAnswers({2});
    EXPECT_FALSE(CloseMain());
    EXPECT_FALSE(Closing);
    EXPECT_TRUE(main);
    EXPECT_TRUE(ChildOpen(FrmEditArrInst));
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));

    // No closes it without storing.
    const QByteArray doc = window->Tag;
    boxes.queueAnswers({7});
    EXPECT_TRUE(e->close());
    EXPECT_EQ(window->Tag, doc);
}

TEST_F(EditArr, NameEditsAreLatin1AndRenameTheRowOnStore)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    e->Text1[0]->setText(QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(ArrEditBuf.left(16), QByteArray("Caf\xe9            "));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Edit Arrangement  Show.arr / Caf\u00e9"));
    // A character outside Latin-1 cannot be typed.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u20ac"));
    QCoreApplication::sendEvent(e->Text1[0], &key);
    EXPECT_EQ(e->Text1[0]->text(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(e->Text1[0]->maxLength(), 16);
    EXPECT_EQ(ArrEditStore(), 0);
    EXPECT_EQ(window->ListText(1).trimmed(), QStringLiteral("12  Caf\u00e9"));
    EXPECT_TRUE(sent().empty()) << "the name is stored only";
}

TEST_F(EditArr, TheFactoryStyleListsListTheirBankAndSwitchModes)
{
    Start();
    item("mnuStyB")->trigger();
    auto* b = qobject_cast<frmStyAB*>(FrmStyABInst[WinStyB].data());
    ASSERT_TRUE(b);
    EXPECT_FALSE(enabled("mnuStyB"));
    EXPECT_TRUE(enabled("mnuStyA"));
    EXPECT_EQ(StyWinCount, 1);
    ASSERT_EQ(b->ListCount(), 64);
    EXPECT_EQ(b->ListText(0), QString::fromLatin1("11  " + StyleNames(64)));
    EXPECT_EQ(b->ListText(63), QString::fromLatin1("88  " + StyleNames(127)));
    EXPECT_EQ(b->Tag, WinDocStyBank(WinStyB));
    EXPECT_EQ(b->windowTitle(), WinCaptionMake(WinDocStyBank(WinStyB)));
    EXPECT_EQ(b->CommClose->text(), LangText(8));

    // A click with no editor waiting sends nothing.
    b->List1->setCurrentRow(3);
    emit b->List1->clicked(b->List1->model()->index(3, 0));
    EXPECT_TRUE(sent().empty());
    b->CommSongPlay->click();
    b->CommArrPlay->click();
    EXPECT_EQ(sent().size(), 2u);

    item("mnuStyA")->trigger();
    EXPECT_EQ(ChildOpen(FrmStyABInst[WinStyA]) ? FrmStyABInst[WinStyA]->ListText(5) : QString(),
              QString::fromLatin1("16  " + StyleNames(5)));
    EXPECT_EQ(StyWinCount, 2);
    b->CommClose->click();
    EXPECT_TRUE(enabled("mnuStyB"));
    EXPECT_EQ(StyWinCount, 1);
    EXPECT_EQ(WinLayout[WinStyB].State, 0);
}

TEST_F(EditArr, AFactoryStyleListPicksEveryRowChosenAndTheRightButtonChoosesNone)
{
    Start();
    item("mnuStyA")->trigger();
    auto* a = qobject_cast<frmStyAB*>(FrmStyABInst[WinStyA].data());
    ASSERT_TRUE(a);
    QListWidget* list = a->List1;
    ArrEditBuf = QByteArray(ArrEditBufLen, ' ');
    PickStyle = true;
    const auto picked = [] { return DocByte(ArrEditBuf, 18); }; // the style number
    int picks = 0;
    ArrEditor.styleLabel = [&picks](const QString&) { ++picks; };

    ClickRow(list, 3);
    EXPECT_EQ(picked(), 3);
    EXPECT_EQ(picks, 1);
    ClickRow(list, 3);
    EXPECT_EQ(picks, 2) << "a click on the chosen row picks it again";

    // The right button over another row: the row and what Copy takes stay, nothing is
    // picked, the Edit menu pops up.
    ClickRow(list, 9, Qt::RightButton);
    const QPoint at = list->visualItemRect(list->item(9)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menu);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_TRUE(list->item(3)->isSelected());
    EXPECT_FALSE(list->item(9)->isSelected());
    EXPECT_EQ(picks, 2);

    // A drag picks the row it ends on, a moving key and a row chosen by code pick theirs,
    // each once.
    const QPointF from = list->visualItemRect(list->item(4)).center();
    const QPointF to = list->visualItemRect(list->item(6)).center();
    MouseOn(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    MouseOn(list, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    MouseOn(list, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(list->currentRow(), 6);
    EXPECT_EQ(picked(), 6);
    EXPECT_EQ(picks, 4) << "rows 4 and 6";
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(picked(), 7);
    EXPECT_EQ(picks, 5);
    list->setCurrentRow(20);
    EXPECT_EQ(picked(), 20);
    EXPECT_EQ(picks, 6);
    PickStyle = false;
}

TEST_F(EditArr, TheSlidersArrowsAndTroughMoveTheThumbTowardTheClick)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    QScrollBar* tempo = e->VScroll1[0];
    ASSERT_EQ(e->Label1[0]->text(), "120");
    const int thumbTop = ScrollPart(tempo, QStyle::SC_ScrollBarSlider).top();

    // 240 stands at the top: the top arrow raises the tempo and the thumb goes up.
    ClickAt(tempo, ScrollPart(tempo, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(e->Label1[0]->text(), "121");
    EXPECT_EQ(Buf(22), 91);
    EXPECT_LE(ScrollPart(tempo, QStyle::SC_ScrollBarSlider).top(), thumbTop);
    ClickAt(tempo, ScrollPart(tempo, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(e->Label1[0]->text(), "120");

    // A click in the trough above the thumb is a page up, below it a page down.
    const QRect thumb = ScrollPart(tempo, QStyle::SC_ScrollBarSlider);
    ClickAt(tempo, QPoint(thumb.center().x(), thumb.top() - 2));
    EXPECT_EQ(e->Label1[0]->text(), "130");
    const QRect thumb2 = ScrollPart(tempo, QStyle::SC_ScrollBarSlider);
    ClickAt(tempo, QPoint(thumb2.center().x(), thumb2.bottom() + 2));
    EXPECT_EQ(e->Label1[0]->text(), "120");

    // The keys and the wheel go the same way: up raises.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(tempo, &up);
    EXPECT_EQ(e->Label1[0]->text(), "121");
    const QPointF at(tempo->width() / 2.0, tempo->height() / 2.0);
    QWheelEvent wheel(at, tempo->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(tempo, &wheel);
    EXPECT_GT(e->Label1[0]->text().toInt(), 121);

    // A volume slider, 127 at the top: its top arrow raises the volume sent.
    const int bassVol = 1 + 2 * ArrTrackBass;
    QScrollBar* volume = e->VScroll1[bassVol];
    const int before = e->Label2[bassVol]->text().toInt();
    midi.clearLog();
    ClickAt(volume, ScrollPart(volume, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(e->Label2[bassVol]->text().toInt(), before + 1);
    EXPECT_EQ(sent(), (std::vector<QByteArray>{Param(10 + 10 * ArrTrackBass + 1, before + 1, 0)}));
}

namespace {

// The first and last columns of `image` where a text drawn green on black left a stroke.
std::pair<int, int> GreenColumns(const QImage& image)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() >= 96 && c.red() < 64 && c.blue() < 64) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

// How wide `text` is where it is drawn whole in `font`, in ink columns.
int InkWidth(const QString& text, const QFont& font, int height)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 40, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(0x00, 0xFF, 0x00));
    p.drawText(20, (height + metrics.ascent() - metrics.descent()) / 2, text);
    p.end();
    const auto [first, last] = GreenColumns(image);
    return last - first + 1;
}

// True when the closed box shows its current text whole: its painting is read (the first
// and last stroke of the text) against the text drawn whole in the box's font.
bool ShowsWhole(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    const auto [first, last] = GreenColumns(edit->grab().toImage());
    return first >= 0 && last - first + 1 >= InkWidth(box->currentText(), edit->font(), edit->height());
}

} // namespace

TEST_F(EditArr, EveryKeyboardAssignEntryIsShownWhole)
{
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        frmEditArr* e = OpenEditor(QStringLiteral("Keys%1").arg(language));
        ASSERT_TRUE(e);
        e->activateWindow();
        QComboBox* box = e->Combo1[0];
        ASSERT_EQ(box->count(), 11);
        // The user steps through the entries with the arrow keys, from the first; each is
        // read with the focus gone on, as the box shows it once the user has moved on.
        box->setFocus();
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        for (int i = 0; i < box->count(); ++i)
            QCoreApplication::sendEvent(box, &up);
        for (int i = 0; i < box->count(); ++i) {
            if (i > 0) {
                box->setFocus();
                QCoreApplication::sendEvent(box, &down);
            }
            ASSERT_EQ(box->currentIndex(), i);
            e->Text1[0]->setFocus();
            EXPECT_TRUE(ShowsWhole(box)) << box->currentText().toStdString();
        }
        ASSERT_TRUE(CloseMain());
    }
}

namespace {

int ColourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The text's colours where `rect` of `image` shows one line of text: the background at its
// left edge, and the pixel farthest from it.
std::pair<QRgb, QRgb> TextColours(const QImage& image, const QRect& rect)
{
    const QRgb background = image.pixel(rect.left(), rect.center().y());
    QRgb text = background;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (ColourDistance(image.pixel(x, y), background) > ColourDistance(text, background))
                text = image.pixel(x, y);
    return {text, background};
}

// The first and last columns of `rect` in `image` where the text drawn in `text` on
// `background` left a stroke at least half as strong as the text's colour, between the rect's
// top and bottom three rows (a frame drawn round it is left out).
std::pair<int, int> InkColumns(const QImage& image, const QRect& rect, QRgb text, QRgb background)
{
    const int strong = ColourDistance(text, background) / 2;
    int first = -1;
    int last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top() + 3; y <= rect.bottom() - 3; ++y)
            if (ColourDistance(image.pixel(x, y), background) > strong) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// How wide `text` is drawn whole in `font` and those colours, in ink columns.
int TextInkWidth(const QString& text, const QFont& font, int height, QRgb colour, QRgb background)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 40, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor::fromRgb(colour));
    p.drawText(20, (height + metrics.ascent() - metrics.descent()) / 2, text);
    p.end();
    const auto [first, last] = InkColumns(image, image.rect(), colour, background);
    return last - first + 1;
}

// Opens the list of `box` as the user does: a left click on its arrow.
void OpenList(QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    test::ClickAt(box, arrow.center());
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(EditArr, EveryEffectNameReadsWholeInTheOpenListAndInTheBoxWhereverTheFrameHoldsIt)
{
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        frmEditArr* e = OpenEditor(QStringLiteral("Fx%1").arg(language));
        ASSERT_TRUE(e);
        e->activateWindow();
        for (int b = 0; b < 2; ++b) {
            SCOPED_TRACE(b);
            QComboBox* box = e->EffCombo[b];
            ASSERT_EQ(box->count(), 48);

            // The open list: every name whole, read row by row as the list paints it.
            OpenList(box);
            QAbstractItemView* list = box->view();
            ASSERT_TRUE(list->isVisible());
            for (int i = 0; i < box->count(); ++i) {
                const QModelIndex index = list->model()->index(i, 0);
                list->scrollTo(index);
                QCoreApplication::processEvents();
                const QImage painted = list->viewport()->grab().toImage();
                const QRect row = list->visualRect(index);
                const auto [colour, background] = TextColours(painted, row);
                const auto [first, last] = InkColumns(painted, row, colour, background);
                EXPECT_GE(last - first + 1, TextInkWidth(box->itemText(i), list->font(), row.height(), colour, background))
                    << box->itemText(i).toStdString();
            }
            box->hidePopup();

            // The closed box: the user steps through the names with the arrow keys and moves
            // on; a name is cut only where it is wider than every name the box shows whole.
            box->setFocus();
            QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            for (int i = 0; i < box->count(); ++i)
                QCoreApplication::sendEvent(box, &up);
            const QFontMetrics metrics(box->lineEdit()->font());
            int widestWhole = 0;
            int narrowestCut = std::numeric_limits<int>::max();
            QStringList cut;
            for (int i = 0; i < box->count(); ++i) {
                if (i > 0) {
                    box->setFocus();
                    QCoreApplication::sendEvent(box, &down);
                }
                ASSERT_EQ(box->currentIndex(), i);
                e->Text1[0]->setFocus();
                const int width = metrics.horizontalAdvance(box->currentText());
                if (ShowsWhole(box)) {
                    widestWhole = std::max(widestWhole, width);
                } else {
                    narrowestCut = std::min(narrowestCut, width);
                    cut << box->currentText();
                }
            }
            EXPECT_LT(widestWhole, narrowestCut) << cut.join(", ").toStdString();
            EXPECT_FALSE(cut.contains("Delay/Phaser"));

            // The "On" button beside the box shows both its captions whole, inside its bevel.
            QPushButton* on = e->EffComm[b];
            for (int k = 0; k < 2; ++k) {
                SCOPED_TRACE(on->text().toStdString());
                const QImage painted = on->grab().toImage();
                const QRect inside = on->rect().adjusted(2, 3, -2, -3);
                const auto [colour, face] = TextColours(painted, inside);
                const auto [first, last] = InkColumns(painted, inside, colour, face);
                EXPECT_GT(first, inside.left());
                EXPECT_LT(last, inside.right());
                EXPECT_GE(last - first + 1, TextInkWidth(on->text(), on->font(), on->height(), colour, face));
                test::ClickAt(on, on->rect().center());
            }
        }
        ASSERT_TRUE(CloseMain());
    }
}

TEST_F(EditArr, TheFieldsShowGreenOnBlackAndTheBoxesAreEditableWithoutACompleter)
{
    frmEditArr* e = OpenEditor();
    ASSERT_TRUE(e);
    const QString black = QStringLiteral("#000000");
    const QColor green(0x00, 0xFF, 0x00);
    const auto display = [&](QWidget* field) {
        test::ExpectGreenOnBlack(field);
        EXPECT_EQ(field->font(), ArialOf(8.25)) << field->objectName().toStdString();
    };
    for (QWidget* field : std::initializer_list<QWidget*>{e->Text1[0], e->Text1[2], e->Combo1[0], e->Combo2[0],
                                                          e->EffCombo[0], e->Label1[0], e->Label2[1]})
        display(field);

    // Every box takes typing (TypeAhead picks the entry) and completes nothing itself.
    std::vector<QComboBox*> boxes(e->Combo1.begin(), e->Combo1.end());
    boxes.insert(boxes.end(), e->Combo2.begin(), e->Combo2.end());
    boxes.insert(boxes.end(), e->EffCombo.begin(), e->EffCombo.end());
    for (QComboBox* box : boxes) {
        EXPECT_TRUE(box->isEditable()) << box->objectName().toStdString();
        EXPECT_FALSE(box->completer()) << box->objectName().toStdString();
        EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert) << box->objectName().toStdString();
    }

    // A list opens in the same colours; the box keeps its look and font after it.
    QComboBox* box = e->Combo2[0];
    box->showPopup();
    EXPECT_EQ(test::MostPixels(box->view()).name(), black);
    EXPECT_TRUE(test::ShowsOverBlack(box->view(), green));
    box->hidePopup();
    display(box);
    EXPECT_FALSE(box->completer());

    // The armed style field is black on cyan until the pick ends.
    Press(e->Text1[1]);
    EXPECT_EQ(test::MostPixels(e->Text1[1]).name(), "#00ffff");
    Press(e->Text1[1]);
    display(e->Text1[1]);
}
