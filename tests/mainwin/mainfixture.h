#pragma once
// The main window's tests: a start folder with the built-in files, the recording MIDI system
// and message boxes, a manual timer clock, and the window-state tables back at their
// start values. OpenMain builds and shows the main window as Main does.
#include "base/messages.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/fixtures.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/settingsfile.h"
#include "midi/midistate.h"
#include "support/manualtimerengine.h"
#include "support/midifixture.h"
#include "support/recordingmessageboxes.h"
#include "support/recordingmidisystem.h"

#include <QAction>
#include <QString>
#include <ostream>
#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

// Texts print as text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace v40::test {

// Every window table, counter, number and hand-over value back to its value at start.
inline void ResetWindowState()
{
    SettingsSetDefaults();
    GblDocTab.fill(GblDocRec{});
    ArrSlotUsed.fill(0);
    StySlotUsed.fill(0);
    PrgSlotUsed.fill(0);
    ArrNewUsed.fill(0);
    StyNewUsed.fill(0);
    PrgNewUsed.fill(0);
    ArrNewTab.fill(0);
    for (auto* paths : {&ArrNewPath, &StyNewPath, &PrgNewPath})
        paths->fill(QByteArray());
    ArrSlot = ArrNewSlot = StySlot = StyNewSlot = PrgSlot = PrgWinKind = BsqSlot = GblSlot = 0;
    ArrABBank = StyABKind = 0;
    OpenReadOnly = 0;
    ArrWinCount = StyWinCount = PrgWinCount = GblWinCount = BsqWinCount = OtherWinCount = 0;
    ArrUserPath.clear();
    PrgUserPath.clear();
    ReopenCount = ReopenDone = 0;
    ArrRowsAwaitReopen = false;
    ClipData.clear();
    ClipKind = 0;
    PerfEditOpen = PrgEditOpen = PrgSelByArr = SkipListClick = false;
    ImportI30Prg = false;
    Closing = false;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMidiState();
        ResetWindowState();
        SetLanguage(2);
        BuildProgPaths(folder.folder());
        file(QStringLiteral("d40ArrA"), arrImage());
        file(QStringLiteral("d40ArrB"), arrImage());
        file(QStringLiteral("d40Sty"), templateImage());
    }
    void TearDown() override
    {
        delete main.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetWindowState();
        ResetMidiState();
        SetLanguage(1);
    }

    // Builds the main window (its load runs) and shows it; StartupBusy is on meanwhile.
    frmMain* OpenMain()
    {
        StartupBusy = true;
        main = new frmMain;
        main->Show();
        StartupBusy = false;
        return main;
    }
    // Closes the main window as the user does; true when it closed.
    bool CloseMain()
    {
        const bool closed = main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }

    QAction* item(const QString& name) const { return main->Item(name); }
    QAction* item(const char* name, int index) const { return main->Item(name, index); }
    bool enabled(const char* name) const { return item(QLatin1String(name))->isEnabled(); }
    // Writes a file into the start folder; returns its full path.
    QString file(const QString& name, const QByteArray& bytes) const { return folder.write(name, bytes); }
    // Full path in the start folder without extension.
    QString stem(const QString& name) const { return folder.path(name); }
    // The text File-menu item n shows for `path`: the whole path when it has at most 35
    // characters, otherwise "/.../" and its longest tail after a folder separator that has at
    // most 28, which holds the file name of these tests whatever the temporary folder is.
    static QString RecentItemText(int n, const QString& path)
    {
        QString shown = path;
        if (path.size() > 35)
            for (qsizetype i = 0; i < path.size(); ++i)
                if (path[i] == QLatin1Char('/') && path.size() - 1 - i <= 28) {
                    shown = QStringLiteral("/.../") + path.mid(i + 1);
                    break;
                }
        return QStringLiteral("&%1  ").arg(n) + shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    }
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> texts;
        for (const ShownBox& box : boxes.shown())
            texts.push_back(box.text);
        return texts;
    }

    ManualTimerEngine timers;
    RecordingMidiSystem midi;
    RecordingMessageBoxes boxes;
    TempFolder folder;
    QPointer<frmMain> main;
};

} // namespace v40::test
