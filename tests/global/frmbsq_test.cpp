// The backing-sequence window offscreen: opened through File > Open Bsq, its labels read, its
// Load driven with the manual clock and read back from the recording MIDI output.
#include "globalwindow.h"

#include "base/messages.h"
#include "bsqimage.h"
#include "files/filestate.h"
#include "midi/mididumps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

using namespace v40;
using test::BsqUnits;

namespace {

// Fixture for the backing-sequence window that adds two helpers. One reads the window's twelve
// track value labels in display order, and the other clicks a list row with real mouse events.
class BsqWindow : public test::GlobalWindowTest {
protected:
    // The value labels of tracks 1, 2, 3, 17, then ETr1..ETr8.
    static QStringList Values(frmBsq* w)
    {
        QStringList texts;
        for (QLabel* l : w->Label2)
            texts << l->text();
        for (QLabel* l : w->Label4)
            texts << l->text();
        return texts;
    }
    // A press and release of `button` on row `row` of the list.
    static void ClickRow(QListWidget* list, int row, Qt::MouseButton button)
    {
        // The row's centre is taken in viewport coordinates, because the list handles mouse events
        // on its viewport and not on itself.
        const QPointF at = list->visualItemRect(list->item(row)).center();
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The press carries the button in its button state, and the release carries none, as a
            // real release does.
            QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &e);
        }
    }
};

// Each entry maps {song, track} to its data units, and the trailing number is the value shown for
// that track. Song sizes are sums of these: 7+0+8+1 = 16 for song 0 and 1+2 = 3 for song 5.
const test::BsqTracks Tracks = {
    {{0, 1}, BsqUnits(3, {27})}, // 7
    {{0, 2}, BsqUnits(1)},       // 0
    {{0, 9}, BsqUnits(2, {31})}, // 8
    {{0, 17}, BsqUnits(1, {0})}, // 1
    {{5, 3}, BsqUnits(2, {2})},  // 1
    {{5, 16}, BsqUnits(1, {4})}, // 2
};

} // namespace

TEST_F(BsqWindow, TheSongsTheirSizesAndTheTracksOfTheSongChosen)
{
    Start();
    frmBsq* w = OpenBsq("Songs", test::BsqImageOf(Tracks));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "File Bsq - Songs.bsq (1)");
    // There is one row per song, 0 to 9, including songs with no tracks, whose size reads " 0".
    ASSERT_EQ(w->List1->count(), 10);
    EXPECT_EQ(w->List1->item(0)->text(), "Song 0    ");
    EXPECT_EQ(w->Label3[0]->text(), " 16");
    EXPECT_EQ(w->Label3[5]->text(), " 3");
    EXPECT_EQ(w->Label3[9]->text(), " 0");
    EXPECT_EQ(w->Label1[3]->text(), "Tempo:");
    EXPECT_EQ(w->Label5[7]->text(), "ETr8:");
    EXPECT_EQ(BsqDocTab[1].State, 1);
    EXPECT_EQ(DocRowPathText(BsqDocTab[1].Path), stem("Songs"));
    EXPECT_EQ(BsqWinCount, 1);

    // Song 0 is chosen one tick after the window opened.
    EXPECT_EQ(w->List1->currentRow(), -1);
    timers.advance(10);
    EXPECT_EQ(w->List1->currentRow(), 0);
    // Track 9's value of 8 lands in the fifth label, the first ETr one. In song 5 below, track
    // 16's value of 2 lands in the last label.
    EXPECT_EQ(Values(w), (QStringList{" 7", " 0", " 0", " 1", " 8", " 0", " 0", " 0", " 0", " 0", " 0", " 0"}));
    const QStringList song5{" 0", " 0", " 1", " 0", " 0", " 0", " 0", " 0", " 0", " 0", " 0", " 2"};
    ClickRow(w->List1, 5, Qt::LeftButton);
    EXPECT_EQ(Values(w), song5);
    // The right button chooses no song (it opens the Edit menu); a key that moves does.
    ClickRow(w->List1, 0, Qt::RightButton);
    EXPECT_EQ(w->List1->currentRow(), 5);
    EXPECT_EQ(Values(w), song5);
    // Moving up from row 5 reaches song 4, which has no tracks, so every value reads " 0".
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(w->List1, &up);
    EXPECT_EQ(w->List1->currentRow(), 4);
    EXPECT_EQ(Values(w), QStringList(12, QStringLiteral(" 0")));
    // Browsing songs never sends anything over MIDI.
    EXPECT_TRUE(sent().empty());
}

TEST_F(BsqWindow, ASongStartingOutsideTheImageShowsEmpty)
{
    Start();
    QByteArray image = test::BsqImageOf(Tracks);
    // Song 6's track 1 index is pushed far past the end of the image.
    test::BsqSetIndex(image, 6, 1, 50000);
    frmBsq* w = OpenBsq("Damaged", image);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Label3[6]->text(), " 0");
    w->List1->setCurrentRow(6);
    // A song outside the image shows empty labels, not zeros, while its size still reads " 0".
    EXPECT_EQ(Values(w), QStringList(12, QString()));
    // Choosing an intact song again fills the labels back in.
    w->List1->setCurrentRow(0);
    EXPECT_EQ(Values(w)[0], " 7");
}

TEST_F(BsqWindow, ATrackTableThatGoesBackwardsIsReadInOrder)
{
    Start();
    // Track 3's data (2 units, byte 16 set) lies at units 2-3; track 2's index points one
    // unit past it, so track 1 takes units 0-2 and track 3, read after it, units 3-4.
    QByteArray image = test::BsqImageOf({{{0, 1}, BsqUnits(2)}, {{0, 3}, BsqUnits(2, {16})}});
    test::BsqSetIndex(image, 0, 2, 3);
    frmBsq* w = OpenBsq("Backwards", image);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Label3[0]->text(), " 1");
    timers.advance(10);
    ASSERT_EQ(w->List1->currentRow(), 0);
    // Track 2 runs from its index 3 back to track 3's index 2, so its span is -1.
    EXPECT_EQ(Values(w).mid(0, 3), (QStringList{" 0", "-1", " 1"}));
}

// The global BsqData follows whichever window last showed a song, while each window's labels come
// from its own image.
TEST_F(BsqWindow, EachWindowComputesFromItsOwnImage)
{
    Start();
    const QByteArray first = test::BsqImageOf(Tracks);
    const QByteArray second = test::BsqImageOf({{{0, 1}, BsqUnits(5, {79})}});
    frmBsq* a = OpenBsq("First", first);
    timers.advance(10);
    frmBsq* b = OpenBsq("Second", second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->WinNo(), 2);
    timers.advance(10);
    // The second window's single track, 5 units, shows 20.
    EXPECT_EQ(b->Label2[0]->text(), " 20");
    EXPECT_EQ(BsqData, second);
    // Moving away and back re-reads window a from its own image, and window b's labels stay as
    // they were.
    a->List1->setCurrentRow(1);
    a->List1->setCurrentRow(0);
    EXPECT_EQ(a->Label2[0]->text(), " 7");
    EXPECT_EQ(BsqData, first);
    EXPECT_EQ(b->Label2[0]->text(), " 20");
}

TEST_F(BsqWindow, LoadShowsItsStatusThenSendsTheFileOnTheNextTick)
{
    Start();
    // Channel 3 appears in the dump header as its third byte, 0x33.
    MidiGlobalCh = 3;
    const QByteArray image = test::BsqImageOf(Tracks);
    frmBsq* w = OpenBsq("Songs", image);
    ASSERT_TRUE(w);
    midi.clearLog();
    w->CommLoadBSQ->click();
    // The status shows at once, but the dump waits for the 11 ms timer.
    EXPECT_EQ(StatusLineText(), "Loading Back. Seq.");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(w->TimerLoadBSQ.interval(), 11);
    timers.advance(11);
    ASSERT_EQ(sent().size(), 1u);
    const QByteArray dump = sent()[0];
    // The unit count is split 7 bits at a time. For example, 200 units give 0x48 in byte 5 and
    // 0x01 in byte 6.
    const int units = (image.size() - BsqEventOffset) / 16;
    EXPECT_EQ(dump.left(7), test::Bytes({0xF0, 0x42, 0x33, 0x4D, 0x66, units & 0x7F, units >> 7}));
    // The body between the header and the closing F7 unpacks to the image from the song records
    // on.
    EXPECT_EQ(test::Unpacked(dump.mid(7, dump.size() - 8)), image.mid(BsqSongRecOffset));
    EXPECT_EQ(static_cast<uint8_t>(dump.back()), 0xF7);
    EXPECT_EQ(StatusLineText(), "");
    // After the send, the timer is stopped and reset to 10 ms.
    EXPECT_EQ(w->TimerLoadBSQ.interval(), 10);
    EXPECT_FALSE(w->TimerLoadBSQ.isEnabled());

    midi.clearLog();
    // Each of the three buttons sends one message, told apart by byte 5. InstrMode is 1
    // afterwards.
    w->CommBSQ->click();
    w->CommArrPlay->click();
    w->CommSongPlay->click();
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_EQ(static_cast<uint8_t>(sent()[0][5]), 0x0B);
    EXPECT_EQ(static_cast<uint8_t>(sent()[1][5]), 0x0A);
    EXPECT_EQ(static_cast<uint8_t>(sent()[2][5]), 0x06);
    EXPECT_EQ(InstrMode, 1);
}

TEST_F(BsqWindow, ClosingByHandFreesTheNumberAndTheMainWindowsCloseKeepsIt)
{
    Start();
    frmBsq* w = OpenBsq("Songs", test::BsqImageOf(Tracks));
    ASSERT_TRUE(w);
    const QSize natural = w->NaturalSizeTwips();
    EXPECT_EQ(KindSizeTab[WinBsqFile].Width, natural.width());
    // SetGeometryTwips takes top, left, height, width. A size past the natural one is held to it,
    // within the 15 twips of one pixel at 96 dpi.
    w->SetGeometryTwips(0, 0, natural.height() + 1500, natural.width() + 1500);
    EXPECT_LE(w->WidthTwips(), natural.width() + 15);
    w->SetGeometryTwips(150, 300, 2400, 3000);
    EXPECT_EQ(BsqDocTab[1].Width, 3000);
    EXPECT_EQ(BsqDocTab[1].Height, 2400);

    // A close by hand asks nothing, frees row 1 and saves its last place. The file also goes into
    // recent row 1 with its size and position.
    w->CommClose->click();
    EXPECT_FALSE(ChildOpen(FrmBsqInst[1]));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(BsqDocTab[1].State, 0);
    EXPECT_EQ(BsqDocTab[1].Top, 150);
    EXPECT_EQ(BsqDocTab[1].Left, 300);
    EXPECT_EQ(DocRowPathText(RecentFiles[1].Path), stem("Songs"));
    EXPECT_EQ(RecentFiles[1].Width, 3000);
    EXPECT_EQ(RecentFiles[1].Top, 150);
    EXPECT_TRUE(enabled("mnuApriBSQ"));
    EXPECT_EQ(BsqWinCount, 0);

    // The main window's close keeps both windows' rows open for the next start.
    ASSERT_TRUE(OpenBsq("Songs", test::BsqImageOf(Tracks)));
    ASSERT_TRUE(OpenBsq("More", test::BsqImageOf({})));
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(BsqDocTab[1].State, 1);
    EXPECT_EQ(BsqDocTab[2].State, 1);
    EXPECT_EQ(DocRowPathText(BsqDocTab[2].Path), stem("More"));
}

TEST_F(BsqWindow, AWindowReopenedAtStartTakesItsRowsPlace)
{
    file("Songs.bsq", test::BsqImageOf(Tracks));
    file("More.bsq", test::BsqImageOf({}));
    // The kind's stored size is set so the test can show that a zero-size row does not fall back
    // to it.
    KindSizeTab[WinBsqFile] = {6000, 9000};
    // The row fields are path, state, top 150, left 300, height, width and a trailing 0.
    const auto row = [&](const char* name, int state, int height, int width) {
        return BsqDocRec{DocRowPathField(stem(QLatin1String(name))), static_cast<uint8_t>(state), 150, 300,
                         static_cast<int16_t>(height), static_cast<int16_t>(width), 0};
    };
    BsqDocTab[2] = row("Songs", 1, 2400, 3000);
    BsqDocTab[3] = row("More", 1, 0, 0); // a damaged row without a size
    Start();
    // Start reopens each row with State 1 into its own slot, so Songs becomes window 2, as its
    // title shows.
    auto* songs = qobject_cast<frmBsq*>(FrmBsqInst[2].data());
    auto* more = qobject_cast<frmBsq*>(FrmBsqInst[3].data());
    ASSERT_TRUE(songs && more);
    EXPECT_EQ(songs->TopTwips(), 150);
    EXPECT_EQ(songs->LeftTwips(), 300);
    EXPECT_EQ(songs->HeightTwips(), 2400);
    EXPECT_EQ(songs->WidthTwips(), 3000);
    EXPECT_EQ(songs->windowTitle(), "File Bsq - Songs.bsq (2)");
    // The zero-size row opens at the window's natural size, not 6000 x 9000, and its row takes
    // that width back.
    EXPECT_EQ(more->WidthTwips(), more->NaturalSizeTwips().width());
    EXPECT_EQ(more->HeightTwips(), more->NaturalSizeTwips().height());
    EXPECT_EQ(BsqDocTab[3].Width, more->NaturalSizeTwips().width());
    // BsqFileName is left holding the last file reopened.
    EXPECT_EQ(BsqFileName, "More");
}
