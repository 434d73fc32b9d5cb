/*
 * Tests the main window's close. A single refusing child keeps every window open and nothing is
 * written. A close that completes saves the state of the open windows to the settings file and
 * shuts MIDI thru, output and input in that order. A settings file that cannot be written is
 * reported once. AskingChild is a tool window whose answer decides the close. Closing_ opens
 * arrangement files into document slots, and Saved reads back one settings record.
 */
#include "files/docslots.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/openers.h"
#include "mainwin/windowclasses.h"
#include "platform/bytes.h"
#include "startup/start.h"

#include <QCoreApplication>
#include <QFile>

using namespace v40;
using test::MidiCall;

namespace {

// A tool window whose close question answers from `answer`, as a document with unsaved
// changes does after MsgSaveChanges.
class AskingChild : public ChildWindow {
public:
    AskingChild() : ChildWindow(WinKbd) {}
    void Form_Load() override { Tag = WinDocTool(WinKbd); }
    bool Form_QueryUnload() override
    {
        ++asked;
        if (!answer)
            Closing = false;
        return answer;
    }
    void Form_Unload() override { ++unloads; }
    bool answer = true;
    int asked = 0;
    int unloads = 0;
};

class Closing_ : public test::MainWindowTest {
protected:
    // Sets the arrangement folder and name globals and reads the file. It then marks slot n used
    // before showing the window, so the window finds its document in slot n. A failing ASSERT ends
    // only this helper.
    void OpenArrangement(int n, const QString& name)
    {
        file(name + ".arr", test::arrImage());
        ArrFileDir = folder.folder();
        ArrFileName = name;
        ASSERT_EQ(ArrFileRead(stem(name) + ".arr"), 0);
        ArrSlot = n;
        ArrSlotUsed[n] = 1;
        ShowChild(FrmArrUInst[n], NewFrmArrU);
    }
    // Reads the file written at close and returns one record. EXPECT is used because gtest's
    // ASSERT cannot appear in a function that returns a value.
    QByteArray Saved(int record)
    {
        QByteArray image;
        EXPECT_EQ(SettingsFileRead(SettingsPath, image), SettingsIo::Ok);
        return SettingsRecord(image, record);
    }
};

} // namespace

TEST_F(Closing_, OneCancelKeepsEveryWindowAndTheProgramRunning)
{
    OpenMain();
    OpenArrangement(1, "Pop");
    OpenArrangement(2, "Rock");
    auto* asking = new AskingChild;
    asking->Show();
    asking->answer = false;
    FrmArrUInst[1]->Show(); // the active window

    // The single refusal cancels the whole close, and Closing is back to false.
    EXPECT_FALSE(main->close());
    EXPECT_FALSE(Closing);
    EXPECT_EQ(asking->asked, 1);
    EXPECT_EQ(asking->unloads, 0);
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]) && ChildOpen(FrmArrUInst[2]));
    EXPECT_EQ(ArrWinCount, 2);
    // The document rows of the windows still open stay open, so neither file opens twice.
    EXPECT_EQ(ArrDocTab[1].State, 1);
    EXPECT_EQ(ArrDocIsOpen(stem("Rock")), 1);
    EXPECT_FALSE(QFile::exists(SettingsPath)) << "nothing is written";
    // Ordinary menu refreshes work again.
    EXPECT_TRUE(enabled("mnuChiudi"));
    EXPECT_TRUE(enabled("mnuSalva"));

    asking->answer = true;
    EXPECT_TRUE(main->close());
    EXPECT_EQ(asking->unloads, 1); // before the deferred deletion of the windows
}

TEST_F(Closing_, TheCloseRecordsTheOpenWindowsThenClosesTheDevicesAndSaves)
{
    midi.outputs = {"Arranger"};
    midi.inputs = {"Keys"};
    MidiOutDev = 0;
    MidiInDev = 0;
    MidiThru = true;
    // Output, input and thru are opened before the main window, so the close has all three to
    // shut.
    StartupOpenMidi();
    ASSERT_TRUE(MidiThru);
    OpenMain();
    OpenArrangement(1, "Pop");
    OpenArrangement(2, "Closed");
    OpenArrangement(3, "Small");
    FrmArrUInst[2]->close(); // closed by the user before the exit
    FrmArrUInst[3]->showMinimized();
    ASSERT_EQ(ArrDocTab[3].State, 2);
    item("mnuWProgD")->trigger();
    auto* asking = new AskingChild;
    asking->Show();
    // Clearing the log leaves only the calls the close makes.
    midi.clearLog();

    EXPECT_TRUE(main->close());
    EXPECT_EQ(asking->asked, 1);
    EXPECT_EQ(asking->unloads, 1);
    EXPECT_EQ(WinLayout[WinPrgD].State, 1) << "a factory list open at the exit is reopened";

    // Thru first, then the output and the input; nothing is sent from then on.
    std::vector<MidiCall> calls;
    for (const auto& rec : midi.log())
        if (rec.call != MidiCall::OutTakeFailures)
            calls.push_back(rec.call);
    EXPECT_EQ(calls, (std::vector<MidiCall>{MidiCall::ThruDisconnect, MidiCall::OutClose, MidiCall::InClose}));
    EXPECT_FALSE(MidiOutIsOpen || MidiInIsOpen);

    // Records 14 to 17 follow slots 1 to 4. Byte 240 holds the window state: 1 for open and 2 for
    // minimised. A closed slot's record is 250 zero bytes.
    const QByteArray pop = Saved(14);
    EXPECT_EQ(pop.left(stem("Pop").size()), stem("Pop").toUtf8());
    EXPECT_EQ(pop[240], 1);
    EXPECT_EQ(Saved(15), QByteArray(250, '\0')) << "closed before the exit";
    EXPECT_EQ(Saved(16)[240], 2) << "minimised";
    EXPECT_EQ(Saved(17), QByteArray(250, '\0'));
    const QByteArray layout = Saved(1);
    // The offset is 51 + 54 + 7 = 112 within record 1.
    EXPECT_EQ(static_cast<uint8_t>(layout[51 + 9 * 6 + 8 - 1]) & 0x0F, 1) << "program bank D's layout state";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Closing_, AMaximisedWindowIsReopenedAtTheNextStart)
{
    OpenMain();
    OpenArrangement(2, "Wide");
    FrmArrUInst[2]->showMaximized();
    EXPECT_TRUE(main->close());
    const QByteArray wide = Saved(15);
    EXPECT_EQ(wide.left(stem("Wide").size()), stem("Wide").toUtf8()) << "the row keeps its file";
    EXPECT_EQ(wide[240], 1);
}

TEST_F(Closing_, ExitWithoutWindowsSavesEveryRowClosed)
{
    // The path is padded to DocPathLen.
    ArrDocTab[4].Path = bytes::padRight("/m/Old", DocPathLen);
    ArrDocTab[4].State = 1; // a row whose file is gone: not reopened, saved closed
    OpenMain();
    timers.advance(10);
    EXPECT_FALSE(ChildOpen(FrmArrUInst[1]));
    item("mnuExit")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
    // All sixteen records 6 to 21 are zero. That includes row 4, which was marked open but whose
    // file does not exist.
    for (int record = 6; record <= 21; ++record)
        EXPECT_EQ(Saved(record), QByteArray(250, '\0')) << record;
    EXPECT_TRUE(Saved(1).startsWith("Varudor40"));
}

TEST_F(Closing_, AReadOnlySettingsFileIsReportedOnce)
{
    // A 12500-byte settings file is made readable only by its owner. The save at close fails, and
    // exactly one box reports it.
    file("Varudor40.ini", QByteArray(12500, '\0'));
    QFile::setPermissions(SettingsPath, QFileDevice::ReadOwner); // refused by its mode, even for root
    OpenMain();
    EXPECT_TRUE(CloseMain());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Closing MIDI out device");
    EXPECT_EQ(boxes.shown()[0].text, "Read only file");
}
