#include "dbarr/frmfindid.h"

#include "arrangements/frmarrab.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "dbarr/dbarrlist.h"
#include "files/dbarr.h"
#include "files/docslots.h"
#include "files/fileopen.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/displaystyle.h"
#include "platform/twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace v40 {

namespace {

// The design, in twips: the inside of the window and its controls.
constexpr int InnerWidth = 3240;
constexpr int InnerHeight = 645;
const QRect Text1Rect(480, 120, 1455, 405);
const QRect CommOKRect(2115, 120, 975, 405);
constexpr int LabelLeftOfText = 300;
constexpr int LabelBelowTextTop = 70;
constexpr int IdMaxLength = 5;

// Texts and messages.
constexpr int TextCaption = 92; // "Find Arrangement (ID)"
constexpr int StatusOpening = 6;
constexpr int ErrIdError = 2;   // "_ error"
constexpr int ErrNotFound = 5;  // "File _ not found"
constexpr int ErrNoDatabase = 6;
constexpr int ErrNoDatabaseData = 7;
constexpr int ErrReading = 25;

} // namespace

frmFindID::frmFindID() : ChildWindow(WinFindID)
{
    setObjectName(QStringLiteral("frmFindID"));
    QWidget* body = Body();
    Text1 = new QLineEdit(body);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(IdMaxLength);
    Text1->setFont(ArialOf(12));
    ApplyDisplayStyle(Text1);
    Text1->installEventFilter(this);
    Label1 = new QLabel(QStringLiteral("ID"), body);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ArialOf(9));
    Label1->adjustSize();
    CommOK = new QPushButton(QStringLiteral("&OK"), body);
    CommOK->setObjectName(QStringLiteral("CommOK"));
    CommOK->setFont(ArialOf(9));
    connect(CommOK, &QPushButton::clicked, this, [this] { CommOK_Click(); });
    Timer.setInterval(10);
    Timer.setOnTick([this] { Timer_Timer(); });
}

frmFindID::~frmFindID() = default;

QSize frmFindID::NaturalSizeTwips() const
{
    return design_;
}

// ---- Opening and closing ----

void frmFindID::Form_Load()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    Text1->setGeometry(ToPixels(Text1Rect));
    CommOK->setGeometry(ToPixels(CommOKRect));
    Label1->move(ToPixels(QRect(Text1Rect.left() - LabelLeftOfText, Text1Rect.top() + LabelBelowTextTop, 0, 0)).topLeft());
    const QMargins m = contentsMargins();
    // In whole pixels, so the window's size compares equal to it.
    design_ = ToTwips(ToPixels(QRect(0, 0, InnerWidth, InnerHeight)).size() +
                      QSize(m.left() + m.right(), m.top() + m.bottom()));

    // Its place from the layout row; its size is always the design's. A row that holds no
    // place (the first opening) opens where a new window goes.
    WinLayoutRec& row = WinLayout[WinFindID];
    if (row.Top == 0 && row.Left == 0)
        PlaceNew(design_.height(), design_.width());
    else
        SetGeometryTwips(row.Top, row.Left, design_.height(), design_.width());
    row.State = 1;
    setWindowTitle(LangText(TextCaption));
    Text1->clear();
    frmMain::SetItemEnabled("mnuWFindID", false);
}

void frmFindID::Form_Activate()
{
    IDTextSelect();
    ChildWindow::Form_Activate();
}

void frmFindID::IDTextSelect()
{
    raise();
    Text1->setFocus();
    Text1->setSelection(0, IdMaxLength);
}

void frmFindID::Form_Resize()
{
    // A fixed border: the window keeps its design size.
    if (!isMinimized() && !isMaximized() && (HeightTwips() != design_.height() || WidthTwips() != design_.width()))
        SetGeometryTwips(TopTwips(), LeftTwips(), design_.height(), design_.width());
    if (const int state = RowState(); state != 0)
        WinLayout[WinFindID].State = static_cast<uint8_t>(state);
    ChildWindow::Form_Resize();
}

bool frmFindID::Form_QueryUnload()
{
    frmMain::SetItemEnabled("mnuWFindID", true);
    return true;
}

void frmFindID::Form_Unload()
{
    // A search still due goes with the window, and so does its status text.
    if (Timer.isEnabled()) {
        Timer.setEnabled(false);
        StatusMsg(0);
    }
    frmMain::SetItemEnabled("mnuWFindID", true);
    if (!Closing)
        LayoutUnload(); // Top, Left, State 0
}

// ---- The ID ----

void frmFindID::Text1_KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        CommOK_Click();
}

bool frmFindID::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress && !Unloaded()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Text1_KeyDown(key);
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void frmFindID::CommOK_Click()
{
    StatusMsg(StatusOpening, QStringLiteral("ID =") + Text1->text().trimmed());
    Timer.setEnabled(true);
    ArrOpenBusy = false;
}

void frmFindID::Timer_Timer()
{
    Timer.setEnabled(false);
    ArrFindByID();
}

void frmFindID::ArrFindByID()
{
    const QString s = Text1->text().trimmed();
    Text1->setText(s);
    const FindIDParsed id = FindIDParse(s);
    if (!id.valid) {
        FindIDActive = false;
        ErrMsg(ErrIdError, windowTitle(), QStringLiteral("ID"));
        StatusMsg(0);
        return;
    }
    FindIDFileID = id.fileId;
    FindIDArrIndex = id.arrIndex;
    FindIDActive = true;
    if (id.fileId == 1 || id.fileId == 2)
        FindInBank(id.fileId == 1 ? WinArrA : WinArrB);
    else
        FindInDatabase(s);
    StatusMsg(0);
}

void frmFindID::FindInBank(int kind)
{
    DBArrID = FindIDFileID;
    if (auto* bank = qobject_cast<frmArrAB*>(FrmArrABInst[kind].data()); bank && ChildOpen(FrmArrABInst[kind])) {
        // The open bank's click, finding the find, chooses the row (a click of its own,
        // which selects it) and ends the find.
        bank->List1_Click();
    } else if (frmMain* main = frmMain::instance()) {
        // The bank window opens on the find and selects the row itself.
        kind == WinArrA ? main->mnuArrA_Click() : main->mnuArrB_Click();
    }
    FindIDActive = false; // also when the bank could not be read
}

void frmFindID::FindInDatabase(const QString& typed)
{
    const QString title = windowTitle();
    const auto refuse = [&title](int code, const QString& subst = {}) {
        FindIDActive = false;
        if (code != 0)
            ErrMsg(code, title, subst);
    };

    const DBArrFileOfId file = DBArrFileOf(FindIDFileID);
    switch (file.kind) {
    case DBArrFileOfId::NoDatabase:
        return refuse(ErrNoDatabase);
    case DBArrFileOfId::BadFile:
        return refuse(ErrNoDatabaseData);
    case DBArrFileOfId::FileError:
        return refuse(ErrReading);
    case DBArrFileOfId::NotListed:
    case DBArrFileOfId::NotAFile:
        return refuse(ErrNotFound, QStringLiteral("ID = ") + typed);
    case DBArrFileOfId::Found:
        break;
    }

    // A window showing the file (minimised too) closes first, with its own close handling;
    // when its close is cancelled the find ends.
    const QString pathNoExt = file.folder + QLatin1Char('/') + file.name;
    if (const int open = OpenWindowOf(ArrDocTab, FrmArrUInst, pathNoExt)) {
        ArrSlot = open;
        FrmArrUInst[open]->close();
        if (ChildOpen(FrmArrUInst[open]))
            return refuse(0);
        FindIDActive = true; // the closed window may have ended a find of its own
    }
    // So does a new arrangement window saved under the file's name: two windows on one file
    // would save over each other.
    const QByteArray native = PathToNative(pathNoExt);
    for (int n = 1; n <= DocSlotCount; ++n) {
        if (ArrNewUsed[n] == 0 || ArrNewPath[n] != native || !ChildOpen(FrmArrNewInst[n]))
            continue;
        FrmArrNewInst[n]->close();
        if (ChildOpen(FrmArrNewInst[n]))
            return refuse(0);
        FindIDActive = true;
    }

    ArrFileDir = file.folder;
    ArrFileName = file.name;
    if (ArrFileRead(file.path) != ReadOk)
        return refuse(0); // the reader has told what it tells (nothing for a missing file)
    frmMain::SetItemEnabled("mnuWindow", true);
    DBArrID = FindIDFileID;
    const int n = ArrUSlotFree();
    ArrSlot = n;
    if (n == 0)
        return refuse(0);

    // The new window selects the row and runs the find chain, which ends the find.
    ArrSlotUsed[n] = 1;
    ArrDocTab[n].State = 0;
    OpenReadOnly = 0;
    ImportOldArr = false;
    if (ChildWindow* window = ShowChild(FrmArrUInst[n], NewFrmArrU))
        window->Files.file = file.path; // the file as named on disk, for its Save
    if (ArrUSlotFree() == 0)
        frmMain::SetItemEnabled("mnuApriArr", false);
}

ChildWindow* NewFrmFindID()
{
    return new frmFindID;
}

} // namespace v40
