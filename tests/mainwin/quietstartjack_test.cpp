// The start end to end over a JACK server (see support/jackfixture.h): the program starts with
// the instrument's port as its saved output, Load Arrangement, Load Styles and Load Program on,
// another file recorded as loaded, and arrangement and program windows and a factory bank to
// reopen. The reopened windows come up, are activated and get the focus; the instrument
// receives the saved mode change and nothing else.
#include "base/winstate.h"
#include "files/fixtures.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "support/jackmainwindow.h"

#include <QApplication>
#include <QMdiArea>
#include <gtest/gtest.h>

using namespace v40;

namespace {

struct JackQuietStart : test::JackMainWindow {
    void beforeMain() override
    {
        for (const char* name : {"Live", "Dance"}) {
            const QString stem = folder.path(QLatin1String(name));
            folder.write(QLatin1String(name) + QStringLiteral(".arr"), test::arrImage());
            folder.write(QLatin1String(name) + QStringLiteral(".prg"), test::prgImage());
            folder.write(QLatin1String(name) + QStringLiteral(".sty"), test::templateImage());
        }
        const auto reopen = [this](auto& row, const char* name) {
            row.Path = DocRowPathField(folder.path(QLatin1String(name)));
            row.State = 1;
        };
        reopen(ArrDocTab[1], "Live");
        reopen(ArrDocTab[2], "Dance");
        reopen(PrgDocTab[1], "Live");
        reopen(PrgDocTab[2], "Dance");
        WinLayout[WinArrA].State = 1;
        LoadArrOpt = LoadStyOpt = LoadPrgOpt = true;
        ArrLoadedName = StyLoadedName = PrgLoadedName = QStringLiteral("Elsewhere");
        InstrMode = ModeSongPlay;
        // The saved output, opened as the start opens it before the main window loads.
        openInstrumentOutput();
        instrument->clear();
    }
    void afterMain() override
    {
        LoadArrOpt = LoadStyOpt = LoadPrgOpt = false;
        ArrLoadedName.clear();
        StyLoadedName.clear();
        PrgLoadedName.clear();
    }
};

} // namespace

TEST_F(JackQuietStart, OnlyTheSavedModeReachesTheInstrument)
{
    ASSERT_TRUE(MidiOutIsOpen);
    main->activateWindow();
    // The factory bank's tick, then the arrangement windows' tick.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        timers.runUntilIdle(2000);
    }
    ASSERT_TRUE(ChildOpen(FrmArrUInst[2]) && ChildOpen(FrmPrgUNInst[2]) && ChildOpen(FrmArrABInst[WinArrA]));
    for (ChildWindow* w : main->Children()) {
        main->MdiArea->setActiveSubWindow(w);
        QApplication::processEvents();
        timers.runUntilIdle(2000);
    }

    const QByteArray mode = ModeChangeMsg(InstrModeTab[ModeSongPlay].modeByte);
    // Anything more would come right behind the mode change: a second's wait shows it.
    QByteArray got = instrument->waitFor(static_cast<int>(mode.size()) + 1, 1000);
    // (A lone F7 after it is no message: the end the output writes again after a doubt, which
    // a cycle of a loaded machine held up on a reset clock brings.)
    while (got.endsWith(QByteArray(2, char(0xF7))))
        got.chop(1);
    EXPECT_EQ(got.left(32).toHex(' ').toStdString(), mode.toHex(' ').toStdString()) << got.size() << " bytes";
    EXPECT_EQ(ArrLoadedName, "Elsewhere");
    EXPECT_EQ(PrgLoadedName, "Elsewhere");
    EXPECT_TRUE(boxes.shown().empty());
}
