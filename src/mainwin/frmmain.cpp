#include "mainwin/frmmain.h"

#include "mainwin/winstate.h"
#include "midi/mididevices.h"
#include "midi/midistate.h"
#include "platform/twips.h"
#include "startup/messages.h"
#include "startup/progpaths.h"
#include "startup/settingsfile.h"

#include <QCloseEvent>
#include <algorithm>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>

namespace v40 {

namespace {

constexpr int MainStateNormal = 0;
constexpr int MainStateMinimised = 1;
constexpr int MainStateMaximised = 2;

constexpr int TextClosingMidiOut = 114; // title of the messages of the closing
constexpr int ErrReadOnlyFile = 17;
constexpr int ErrDiskReading = 18;

} // namespace

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    MdiArea = new QMdiArea(this);
    setCentralWidget(MdiArea);
    Label1 = new QLabel(this);
    statusBar()->addWidget(Label1, 1);
    QPointer<QLabel> label = Label1;
    SetStatusLineSink([label](const QString& text) {
        if (label)
            label->setText(text);
    });
    MDIForm_Load();
}

frmMain::~frmMain()
{
    SetStatusLineSink(nullptr);
}

void frmMain::MDIForm_Load()
{
    setWindowTitle(AppTitle);
    statusBar()->setVisible(StatusBarOpt);
    // The normal-state geometry of the layout row; a row never measured keeps Qt's size.
    const WinLayoutRec& row = WinLayout[WinKindMain];
    if (row.Width > 0 && row.Height > 0)
        setGeometry(twipsToPixelsX(row.Left), twipsToPixelsY(row.Top), twipsToPixelsX(row.Width),
                    twipsToPixelsY(row.Height));
    else
        resize(800, 600);
}

void frmMain::Show()
{
    switch (WinLayout[WinKindMain].State) {
    case MainStateMinimised:
        showMinimized();
        break;
    case MainStateMaximised:
        showMaximized();
        break;
    default:
        show();
        break;
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    MDIForm_QueryUnload();
    MDIForm_Unload();
    event->accept();
}

void frmMain::MDIForm_QueryUnload()
{
    Closing = true;
}

void frmMain::MDIForm_Unload()
{
    MsgTitle = LangText(TextClosingMidiOut);

    // Thru first, then the output and the input; a failure is reported by the close itself
    // and never stops the settings from being written.
    if (MidiThru)
        MidiThruDisconnect();
    if (MidiOutIsOpen)
        MidiOutClose();
    if (MidiInIsOpen)
        MidiInClose();

    // A minimised or maximised window keeps the normal-state geometry it last had.
    WinLayoutRec& row = WinLayout[WinKindMain];
    if (isMinimized()) {
        row.State = MainStateMinimised;
    } else if (isMaximized()) {
        row.State = MainStateMaximised;
    } else {
        row.State = MainStateNormal;
        const QRect g = geometry();
        row.Top = static_cast<int16_t>(std::clamp(pixelsToTwipsY(g.y()), -32768, 32767));
        row.Left = static_cast<int16_t>(std::clamp(pixelsToTwipsX(g.x()), -32768, 32767));
        row.Height = static_cast<int16_t>(std::clamp(pixelsToTwipsY(g.height()), 0, 32767));
        row.Width = static_cast<int16_t>(std::clamp(pixelsToTwipsX(g.width()), 0, 32767));
    }
    // StatusBarOpt and LoadArrOpt are written as they stand: this window has no menu items
    // that change them.

    switch (SettingsSave(SettingsPath)) {
    case SettingsIo::Ok:
    case SettingsIo::Missing:
        break;
    case SettingsIo::ReadOnly:
        ErrMsg(ErrReadOnlyFile, MsgTitle);
        break;
    case SettingsIo::Failed:
        ErrMsg(ErrDiskReading, MsgTitle);
        break;
    }
}

} // namespace v40
