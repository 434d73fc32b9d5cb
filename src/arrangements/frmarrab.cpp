/*
 * Shows factory arrangement bank A or B as a read-only list of 64 rows in four columns and selects
 * the chosen arrangement on the instrument. A row click runs List1_Click twice. The first run puts
 * the name in the main window's status label and arms Timer0. Its tick runs the second, which
 * fills the ID and style boxes and sends the select. Timer0's interval carries the phase between
 * the two runs. PlaceArrList, shared with the other four-column list window, sizes the list and
 * returns the natural size that PlaceControls keeps for NaturalSizeTwips.
 */
#include "arrangements/frmarrab.h"

#include "arrangements/arrlistlayout.h"
#include "arrangements/arrspacekey.h"
#include "base/factorytables.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/dbarr.h"
#include "files/filestate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/listclicks.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/displaystyle.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace v40 {

namespace {

// Timer0's interval is 10 while no click waits. The tick sets it to 0 before running List1_Click,
// so that run takes the second phase and sets it back to 10.
constexpr int AtRest = 10;
constexpr int SecondPhase = 0;
constexpr int TextClose = 8;

// The menu item of each bank, disabled while its window is open.
const char* BankItem(int kind)
{
    // Any kind other than bank B maps to bank A's item.
    return kind == WinArrB ? "mnuArrB" : "mnuArrA";
}

// Shows a list of 64 rows in four columns of 16, each row `rowHeight` pixels high.
void ListInFourColumns(QListWidget* list, int rowHeight)
{
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each column gets a quarter of the width inside the frame; the list's height decides how many
    // rows stand in a column.
    const int inside = list->width() - 2 * list->frameWidth();
    list->setGridSize(QSize(inside / ArrListColumns, rowHeight));
}

} // namespace

QSize PlaceArrList(ChildWindow* window, QListWidget* list, int& charHeight)
{
    const QFontMetrics fm(ListFont());
    // The letter "A" of the list font gives the unit: its width and height in twips feed
    // ArrListRect, while the grid uses the height in pixels.
    const int w = pixelsToTwipsX(fm.horizontalAdvance(QLatin1Char('A')));
    charHeight = pixelsToTwipsY(fm.height());
    list->setGeometry(ToPixels(ArrListRect(w, charHeight)));
    ListInFourColumns(list, fm.height());
    const QSize inner = ArrListInner(w, charHeight);
    const QMargins frame = window->contentsMargins();
    // The inner size goes to pixels so the frame margins can be added, and the sum goes back to
    // twips.
    return ToTwips(QSize(twipsToPixelsX(inner.width()) + frame.left() + frame.right(),
                         twipsToPixelsY(inner.height()) + frame.top() + frame.bottom()));
}

// Only WinArrB in ArrABBank opens bank B; any other value opens bank A.
frmArrAB::frmArrAB() : ChildWindow(ArrABBank == WinArrB ? WinArrB : WinArrA)
{
    QWidget* body = Body();
    List1 = new RowClickList(body, [this] { List1_Click(); });
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setFont(ListFont());
    // Key presses reach eventFilter first, so the Space key and row moves by key are handled here.
    List1->installEventFilter(this);
    List1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(List1, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { List1_MouseUp(List1->viewport()->mapToGlobal(pos)); });

    Text1 = new QLineEdit(body);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setFrame(false);
    Text1->setFont(ArialOf(9.75));
    ApplyDisplayStyle(Text1);
    Combo1 = new QComboBox(body);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->lineEdit()->setReadOnly(true);
    Combo1->setFont(ArialOf(9.75));
    ApplyDisplayStyle(Combo1);
    ShowFromStart(Combo1);
    const char* labels[] = {"ID", "Style"};
    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QLabel(QLatin1String(labels[i]), body);
        Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        Label1[i]->setFont(ArialOf(9));
        Label1[i]->adjustSize();
    }
    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, void (frmArrAB::*click)()) {
        b = new QPushButton(caption, body);
        b->setObjectName(QLatin1String(name));
        b->setFont(ArialOf(9));
        // Each button calls its member handler through the captured member pointer.
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    button(CommArrPlay, "CommArrPlay", QStringLiteral("&ARR PLAY"), &frmArrAB::CommArrPlay_Click);
    button(CommSongPlay, "CommSongPlay", QStringLiteral("SO&NG PLAY"), &frmArrAB::CommSongPlay_Click);
    // The close caption stays empty until Form_Load sets it from the language texts.
    button(CommClose, "CommClose", QString(), &frmArrAB::CommClose_Click);

    Timer0.setInterval(AtRest);
    Timer0.setOnTick([this] {
        // The tick disables itself and moves to the second phase before the click runs, so the run
        // sees a phase other than 10.
        Timer0.setEnabled(false);
        Timer0.setInterval(SecondPhase);
        List1_Click();
    });
}

frmArrAB::~frmArrAB()
{
    // The list outlives this part of the window: its last row changes reach no handler.
    List1->blockSignals(true);
}

void frmArrAB::PlaceControls()
{
    int h = 0;
    natural_ = PlaceArrList(this, List1, h);

    const QSize label0 = ToTwips(Label1[0]->size());
    const QSize label1 = ToTwips(Label1[1]->size());
    // Seven controls: ID box, its label, style box, its label, then three buttons. Each label
    // follows its box at 20 twips, and the default of six gaps shares out the remaining width.
    const std::vector<int> x = ArrListRowLefts(
        natural_.width(), {{ArrListIdBoxSize.width(), false}, {label0.width(), true},
                           {ArrListStyleBoxSize.width(), false}, {label1.width(), true},
                           {ArrListButtonWidth, false}, {ArrListButtonWidth, false}, {ArrListButtonWidth, false}});
    const int top = ArrListRowTop(h);
    const QSize button(ArrListButtonWidth, ArrListButtonHeight);
    Text1->setGeometry(ToPixels(QRect(QPoint(x[0], top), ArrListIdBoxSize)));
    Label1[0]->move(ToPixels(QRect(QPoint(x[1], top + ArrListLabelDrop), label0)).topLeft());
    Combo1->setGeometry(ToPixels(QRect(QPoint(x[2], top), ArrListStyleBoxSize)));
    Label1[1]->move(ToPixels(QRect(QPoint(x[3], top + ArrListLabelDrop), label1)).topLeft());
    CommArrPlay->setGeometry(ToPixels(QRect(QPoint(x[4], top), button)));
    CommSongPlay->setGeometry(ToPixels(QRect(QPoint(x[5], top), button)));
    CommClose->setGeometry(ToPixels(QRect(QPoint(x[6], top), button)));
}

QSize frmArrAB::NaturalSizeTwips() const
{
    return natural_;
}

// ---- Opening and closing ----

void frmArrAB::Form_Load()
{
    PlaceControls();
    LayoutLoad();
    // The close caption is language text 8.
    CommClose->setText(LangText(TextClose));

    // The rows: label, two blanks and the name up to its first zero byte; the style box
    // lists each style of the bank once, in the order of first use.
    for (int n = 0; n < ArrRecordCount; ++n) {
        const ArrRecord r = ArrRecordOf(ArrFileBuf, n);
        // Latin-1 keeps the 8-bit name bytes unchanged. A row reads as its two-letter label, two
        // blanks and the name.
        List1->addItem(QString::fromLatin1(ArrRowLabel(n).toLatin1() + "  " + bytes::untilZero(r.name())));
        const QString style = QString::fromLatin1(StyleNames(r.styleNumber()));
        // An exact, case-sensitive search keeps each style name in the box only once.
        if (Combo1->findText(style, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            Combo1->addItem(style);
    }
    // The box shows no style until a row's second phase fills it.
    Combo1->setEditText(QString());
    // The bank's menu item stays disabled while the window is open; Form_Unload enables it again.
    frmMain::SetItemEnabled(BankItem(Kind()), false);
    Tag = WinDocArrBank(Kind(), ArrFileBuf);
    setWindowTitle(WinCaptionMake(Tag));
    // The ID box starts with the bank number alone; a row selection appends the row label.
    Text1->setText(Kind() == WinArrB ? QStringLiteral(" 2") : QStringLiteral(" 1"));

    // Opened by a find by ID: the found row is chosen, and its click ends the find.
    if (FindIDActive && FindIDArrIndex >= 0 && FindIDArrIndex < ArrRecordCount)
        ChooseRow(FindIDArrIndex);
}

void frmArrAB::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

void frmArrAB::Form_Unload()
{
    // A row click waiting for its tick goes with the window.
    Timer0.setEnabled(false);
    LayoutUnload();
    frmMain::SetItemEnabled(BankItem(Kind()), true);
}

void frmArrAB::CommClose_Click()
{
    close();
}

// ---- The list ----

void frmArrAB::List1_Click()
{
    if (Unloaded())
        return;
    if (SkipListClick) {
        SkipListClick = false; // the click the Space key raised
        return;
    }
    if (FindIDActive) {
        // The find is over; the found row is chosen, which is a click of its own.
        FindIDActive = false;
        // FindIDActive is cleared before ChooseRow, so the click it raises takes the normal
        // two-phase path instead of coming back here.
        if (FindIDArrIndex < 0 || FindIDArrIndex >= List1->count())
            return;
        ChooseRow(FindIDArrIndex);
        return;
    }
    const int i = List1->currentRow();
    // With no current row, a pending phase is dropped.
    if (i < 0) {
        Timer0.setInterval(AtRest);
        return;
    }
    // Both phases switch the instrument to ARR PLAY when it is in another mode.
    if (InstrMode != ModeArrPlay) {
        TxModeArrPlay();
        WatchSentData();
    }

    if (Timer0.interval() == AtRest) {
        // First phase: the arrangement's name in the status line; the tick selects it.
        QString name = ListText(i);
        while (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        // mid(4) skips the two-letter label and its two blanks: "11  Pop Ballad  " becomes "Pop
        // Ballad" once the trailing blanks are cut.
        if (frmMain* main = frmMain::instance())
            main->LabelArr->setText(name.mid(4));
        Timer0.setEnabled(true);
        return;
    }

    Timer0.setInterval(AtRest);
    ArrABBank = DocKind(Tag);
    // Example: bank B and row "11" give " 211".
    Text1->setText(QLatin1Char(' ') + QString::number(Kind() == WinArrB ? 2 : 1) + ListText(i).left(2));
    // The style number is record byte 17; the bank byte is not consulted.
    Combo1->setEditText(QString::fromLatin1(StyleNames(ArrRecordOf(Tag, i, DocBodyPos).styleNumber())));
    // A read-only bank offers none of these three Edit items after a selection.
    for (const char* item : {"mnuTaglia", "mnuCopia", "mnuIncolla"})
        frmMain::SetItemEnabled(item, false);
    // The monitor gets an empty entry, and the MIDI header only when TxArrSelect reports the
    // select as sent.
    MsgMonitorAdd({});
    if (TxArrSelect(i, ArrABBank))
        MsgMonitorAdd(MidiHdr);
    WatchSentData();
}

void frmArrAB::ChooseRow(int row)
{
    // The row's selection is a click of its own: the change of row runs it, and where the
    // row is current already it runs here.
    const int before = List1->currentRow();
    List1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    // When setCurrentRow left the current row as it was, no row change runs the click, so it runs
    // directly.
    if (List1->currentRow() == before)
        List1_Click();
}

void frmArrAB::List1_KeyDown(int key)
{
    if (key == Qt::Key_Space)
        ArrListSpaceKey();
}

void frmArrAB::List1_MouseUp(const QPoint& globalPos)
{
    bool any = false;
    // The search stops at the first selected row.
    for (int i = 0; i < List1->count() && !any; ++i)
        any = List1->item(i)->isSelected();
    frmMain* main = frmMain::instance();
    // Without the main window there is no Edit menu to show.
    if (!main)
        return;
    frmMain::SetItemEnabled("mnuCopia", any);
    main->mnuModifica->popup(globalPos);
}

bool frmArrAB::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1 && event->type() == QEvent::KeyPress && !Unloaded()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space goes first to List1_KeyDown. If that closed the window, the key is swallowed
        // before the list handles it.
        List1_KeyDown(key->key());
        if (Unloaded())
            return true;
        // ListHandleKey moves the list; a move counts as a row click. Every key press is consumed
        // here, so the list never handles keys itself.
        if (ListHandleKey(List1, event))
            List1_Click();
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

// ---- Mode buttons ----

void frmArrAB::CommArrPlay_Click()
{
    // Only this button sets MidiLogOn before switching to ARR PLAY.
    MidiLogOn = true;
    TxModeArrPlay();
    WatchSentData();
}

void frmArrAB::CommSongPlay_Click()
{
    TxModeSongPlay();
    WatchSentData();
}

ChildWindow* NewFrmArrAB()
{
    return new frmArrAB;
}

} // namespace v40
