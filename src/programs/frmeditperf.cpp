/*
 * Builds and runs the performance editor: eight columns, each with a title, a "+" button, a value
 * label, a "-" button and a Reset button, plus one Reset All. Form_Load hooks the shared
 * PerfEditor callbacks to this window and loads the program. Every button calls its Perf function,
 * then WatchSentData() and RowsShow(), which redraws from PerfRowStates. Form_Unload detaches the
 * callbacks and enables the menu item again. Closing works together with the program editor
 * through PrgEditOpen, PrgEditChanged and Closing.
 */
#include "programs/frmeditperf.h"

#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/displaystyle.h"
#include "programs/perfedit.h"
#include "programs/prgedit.h"

#include <QLabel>
#include <QPushButton>

namespace v40 {

namespace {

constexpr int SaveChangesProgram = 3; // "The Program has changed." / "Save changes ?"
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

// The design, in twips inside the window: eight columns of the same width.
constexpr int Margin = 60;
// The eight columns span 60 + 8 x 810 = 6540 twips.
constexpr int ColumnWidth = 810;
constexpr int TitleTop = 60;
constexpr int TitleHeight = 450;
constexpr QSize StepButton{570, 480}; // "+" and "-"
constexpr int UpTop = 570;
constexpr int LabelTop = 1110;
constexpr int LabelHeight = 300;
constexpr int DownTop = 1470;
constexpr int ResetTop = 2040;
constexpr QSize ResetButton{690, 330};
constexpr int ResetAllTop = 2490;
constexpr QSize ResetAllButton{1500, 390};

// The titles' control indexes.
constexpr std::array<int, PerfRowCount> TitleIndex = {3, 4, 8, 12, 16, 20, 24, 28};

QRect Centred(int column, int top, QSize size)
{
    // Centres a control in its column: a "+" button 570 wide in column 2 starts at 60 + 1620 + 120
    // = 1800.
    return QRect(Margin + column * ColumnWidth + (ColumnWidth - size.width()) / 2, top, size.width(), size.height());
}

} // namespace

frmEditPerf::frmEditPerf() : ChildWindow(WinEditPerf)
{
    setObjectName(QStringLiteral("frmEditPerf"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    QWidget* body = Body();
    // Fonts are given in points and geometry in twips, which is converted to pixels here.
    const auto button = [&](const QString& name, const QString& text, const QRect& twips, double points) {
        auto* b = new QPushButton(text, body);
        b->setObjectName(name);
        b->setFont(ArialOf(points));
        b->setGeometry(ToPixels(twips));
        return b;
    };
    for (int k = 0; k < PerfRowCount; ++k) {
        const QString index = QStringLiteral("(%1)").arg(k);
        auto* title = new QLabel(QString::fromLatin1(PerfRows()[k].title), body);
        title->setObjectName(QStringLiteral("PerfLab1(%1)").arg(TitleIndex[k]));
        title->setFont(ArialOf(6.75));
        title->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        title->setWordWrap(true);
        // Each title takes the whole column and sits at its bottom, ending at 510, just above the
        // "+" buttons at 570.
        title->setGeometry(ToPixels(QRect(Margin + k * ColumnWidth, TitleTop, ColumnWidth, TitleHeight)));
        PerfLab1[k] = title;

        CommUp[k] = button(QStringLiteral("CommUp") + index, QStringLiteral("+"), Centred(k, UpTop, StepButton), 12);
        PerfLab[k] = new ValueLabel(body, true);
        PerfLab[k]->setObjectName(QStringLiteral("PerfLab") + index);
        PerfLab[k]->setFont(ArialOf(9));
        PerfLab[k]->setGeometry(ToPixels(Centred(k, LabelTop, QSize(StepButton.width(), LabelHeight))));
        CommDown[k] = button(QStringLiteral("CommDown") + index, QStringLiteral("-"), Centred(k, DownTop, StepButton), 12);
        CommReset[k] = button(QStringLiteral("CommReset") + index, QStringLiteral("Reset"), Centred(k, ResetTop, ResetButton), 8.25);

        // k is captured by value, so each button reports its own column.
        connect(CommUp[k], &QPushButton::clicked, this, [this, k] { CommUp_Click(k); });
        connect(CommDown[k], &QPushButton::clicked, this, [this, k] { CommDown_Click(k); });
        connect(CommReset[k], &QPushButton::clicked, this, [this, k] { CommReset_Click(k); });
    }
    // Right-aligns Reset All with the last column: 6540 - 1500 = 5040.
    const int allLeft = Margin + PerfRowCount * ColumnWidth - ResetAllButton.width();
    CommResetAll = button(QStringLiteral("CommResetAll"), QStringLiteral("RESET  ALL "),
                          QRect(QPoint(allLeft, ResetAllTop), ResetAllButton), 9);
    connect(CommResetAll, &QPushButton::clicked, this, [this] { CommResetAll_Click(); });
}

void frmEditPerf::Form_Load()
{
    // The natural size follows the first "+" button.
    const QSize up = ToTwips(CommUp[0]->size());
    // At the designed 570 x 480 this gives 6726 x 3552 twips; integer division truncates.
    natural_ = QSize(up.width() * 118 / 10, up.height() * 74 / 10);
    LayoutLoad();
    // While the program editor is open, its change flag is kept, since both editors change the
    // same buffer.
    if (!PrgEditOpen)
        PrgEditChanged = false;
    Tag = WinDocTool(WinEditPerf);

    // These let the performance code refresh the rows, read and set the caption, and close this
    // window. Form_Unload resets them, so none reaches a closed window.
    PerfEditor.rowsRefresh = [this] {
        PerfRowsShowLoaded();
        RowsShow();
    };
    PerfEditor.caption = [this] { return windowTitle(); };
    PerfEditor.setCaption = [this](const QString& caption) { setWindowTitle(caption); };
    PerfEditor.close = [this] { return close(); };
    PerfEditOpen = true;
    // Disabled while the window is open and enabled again in Form_Unload.
    frmMain::SetItemEnabled("mnuEditPerf", false);

    // The program of the active program file window's selected row; while the program
    // editor is open the buffer holds its program, which both editors then change.
    const frmMain* main = frmMain::instance();
    const ChildWindow* source = main ? main->ActiveChild() : nullptr;
    // Loading from the list needs the program editor closed, an active program file or new program
    // window, and a selected row.
    const bool fromList = !PrgEditOpen && source && (source->Kind() == WinPrgFile || source->Kind() == WinPrgNew) &&
                          source->ListIndex() >= 0;
    if (fromList)
        PrgEditBufLoad(source->Tag, source->ListIndex()); // refreshes the rows
    else
        PerfRowsRefresh();
    setWindowTitle(PerfEditLoadCaption());
}

void frmEditPerf::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

bool frmEditPerf::Form_QueryUnload()
{
    // While the program editor is open, that one asks when it closes.
    if (PrgEditChanged && !PrgEditOpen) {
        const int answer = MsgSaveChanges(SaveChangesProgram, windowTitle());
        // Any other answer stops the close and clears Closing.
        if (answer != AnswerYes && answer != AnswerNo) {
            Closing = false;
            return false;
        }
        if (answer == AnswerYes)
            PrgEditStore(); // a read-only source says so, and the window closes all the same
    }
    // Asked by the main window's close: the window goes at once, so the close of the program
    // file window whose program it holds (which closes it first) does not ask again.
    if (Closing && !inClose_)
        UnloadNow();
    return true;
}

void frmEditPerf::closeEvent(QCloseEvent* event)
{
    // inClose_ is true only inside closeEvent, so a Form_QueryUnload reached from there does not
    // also call UnloadNow().
    inClose_ = true;
    ChildWindow::closeEvent(event);
    inClose_ = false;
}

void frmEditPerf::Form_Unload()
{
    LayoutUnload();
    WinLayout[WinEditPerf].State = 0;
    PerfEditOpen = false;
    // Drops the callbacks, which capture this window.
    PerfEditor = {};
    frmMain::SetItemEnabled("mnuEditPerf", true);
}

void frmEditPerf::CommUp_Click(int index)
{
    // Every button follows the same order: change the parameters, call WatchSentData(), then
    // redraw from PerfRowStates.
    PerfStepUp(index);
    WatchSentData();
    RowsShow();
}

void frmEditPerf::CommDown_Click(int index)
{
    PerfStepDown(index);
    WatchSentData();
    RowsShow();
}

void frmEditPerf::CommReset_Click(int index)
{
    PerfParamReset(index);
    WatchSentData();
    RowsShow();
}

void frmEditPerf::CommResetAll_Click()
{
    PerfParamResetAll();
    WatchSentData();
    RowsShow();
}

void frmEditPerf::RowsShow()
{
    // Only reads PerfRowStates; each row's value label and both step buttons follow its state.
    for (int k = 0; k < PerfRowCount; ++k) {
        const PerfRowState& s = PerfRowStates[k];
        PerfLab[k]->setText(QString::number(s.label));
        CommUp[k]->setEnabled(s.buttons.up);
        CommDown[k]->setEnabled(s.buttons.down);
    }
}

ChildWindow* NewFrmEditPerf()
{
    return new frmEditPerf;
}

} // namespace v40
