// The editors' open benchmark of scripts/editorbench.sh: the program's main window with the
// recording MIDI output and message boxes of the tests; the program, arrangement and global
// editors and the database editor (997 rows) opened as the user opens them, each in turn with
// a plain window of the same size opened in the same area.
//
//   varudor40editorbench bench RUNS          a line per editor: the medians of its opens and
//                                            of the plain window's, and their ratio; the
//                                            largest ratio last
//   varudor40editorbench shots FOLDER it|en  screenshots of the whole screen (each page of
//                                            each editor, picks, focus, open lists) in one
//                                            language, to compare the look before and after
//                                            a change
//
// An open is timed from the command until the window has been painted, nothing else waits in
// the event loop and the window system has drawn it. Not a test: the figures depend on the
// machine.
#include "arrangements/frmarru.h"
#include "arrangements/frmeditarr.h"
#include "base/messages.h"
#include "base/progpaths.h"
#include "files/arrrecord.h"
#include "files/dbarrfile.h"
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "global/frmgbl.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/settingsfile.h"
#include "midi/mididevices.h"
#include "midi/midistate.h"
#include "platform/appstyle.h"
#include "platform/bytes.h"
#include "platform/eventloop.h"
#include "programs/frmeditprg.h"
#include "programs/frmmultisample.h"
#include "programs/frmprgun.h"
#include "support/mouseclicks.h"
#include "support/recordingmessageboxes.h"
#include "support/recordingmidisystem.h"
#include "support/scriptedfiledialogs.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace v40;

namespace {

constexpr int DbRows = 997;
constexpr int AnswerNo = 7;

double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Tells when a widget inside the watched window has been painted.
class PaintWatch : public QObject {
public:
    QWidget* target = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && target && !painted) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && (w == target || target->isAncestorOf(w)))
                painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The main window in a start folder of its own, with the files the editors open.
class Bench {
public:
    explicit Bench(int language)
    {
        boxes.defaultAnswer = AnswerNo; // an editor closed after an edit keeps nothing
        SettingsSetDefaults();
        SetLanguage(language);
        BuildProgPaths(folder.folder());
        folder.write(QStringLiteral("d40ArrA"), test::arrImage());
        folder.write(QStringLiteral("d40ArrB"), test::arrImage());
        folder.write(QStringLiteral("d40Sty"), test::templateImage());
        WriteFiles();
        ArrEditorRegister();
        PrgEditorRegister();
        MsListRegister();
        StartupBusy = true;
        main = new frmMain;
        main->Show();
        StartupBusy = false;
        midi.outputs = {QStringLiteral("Arranger")};
        MidiOutCountDevices();
        MidiOutDev = 0;
        MidiOutOpen();
        QCoreApplication::instance()->installEventFilter(&watch);
        Settle();
    }
    ~Bench() { delete main; }

    // The editors, each opened by its own command; the file window an editor opens from is
    // opened once.
    ChildWindow* OpenPrgEditor()
    {
        if (!ChildOpen(FrmPrgUNInst[1])) {
            dialogs.queueChoice(folder.path(QStringLiteral("Set.prg")));
            main->Item(QStringLiteral("mnuApriPrg"))->trigger();
        }
        auto* list = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
        if (!list)
            return nullptr;
        if (!list->CommEdit->isEnabled())
            test::ClickListRow(list->List1, 0);
        list->CommEdit->click();
        return FrmEditPrgInst.data();
    }
    ChildWindow* OpenArrEditor()
    {
        if (!ChildOpen(FrmArrUInst[1])) {
            dialogs.queueChoice(folder.path(QStringLiteral("Show.arr")));
            main->Item(QStringLiteral("mnuApriArr"))->trigger();
        }
        auto* list = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
        if (!list)
            return nullptr;
        if (!list->CommEdit->isEnabled())
            test::ClickListRow(list->List1, 1);
        list->CommEdit->click();
        return FrmEditArrInst.data();
    }
    ChildWindow* OpenGblEditor()
    {
        dialogs.queueChoice(folder.path(QStringLiteral("Set.gbl")));
        main->Item(QStringLiteral("mnuApriGbl"))->trigger();
        for (int n = 1; n < static_cast<int>(FrmGblInst.size()); ++n)
            if (ChildOpen(FrmGblInst[n]))
                return FrmGblInst[n].data();
        return nullptr;
    }
    ChildWindow* OpenDbEditor()
    {
        main->mnuWEditDBArr_Click();
        return FrmEditDBArr.data();
    }

    // A plain window with the editor's size and place, shown, made active and raised as a
    // child window is opened: it paints as much of itself as the editor does (left where the
    // area would put it, most of it would lie beyond the area's edge, unpainted).
    QWidget* OpenPlain(const QRect& geometry)
    {
        auto* sub = new QMdiSubWindow;
        sub->setWidget(new QWidget);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        main->MdiArea->addSubWindow(sub);
        sub->setGeometry(geometry);
        sub->show();
        main->MdiArea->setActiveSubWindow(sub);
        sub->raise();
        return sub;
    }

    // One open: the milliseconds from calling `open` until its window has been painted,
    // nothing else waits in the event loop (what follows the showing, such as the activation,
    // is part of the open) and the window system has drawn it; and the processor time this
    // thread spent meanwhile. Both are -1 when no window was painted.
    struct Timing {
        double wall = -1;
        double cpu = -1;
    };
    Timing TimeOpen(const std::function<QWidget*()>& open, QWidget** opened)
    {
        watch.painted = false;
        watch.target = nullptr;
        const double cpu0 = ThreadCpuMs();
        QElapsedTimer clock;
        clock.start();
        QWidget* w = open();
        watch.target = w;
        QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
        bool busy = true;
        while (w && (busy || !watch.painted) && clock.elapsed() < 5000)
            busy = events->processEvents(QEventLoop::AllEvents);
        QGuiApplication::sync();
        Timing t;
        if (w && watch.painted) {
            t.wall = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            t.cpu = ThreadCpuMs() - cpu0;
        }
        watch.target = nullptr;
        *opened = w;
        return t;
    }

    static void Close(QWidget* w)
    {
        if (w)
            w->close();
        Settle();
    }
    // Lets every posted event and deferred deletion run.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    frmMain* main = nullptr;

private:
    void WriteFiles()
    {
        PrgRecord program;
        program.setName(bytes::padRight(QByteArray("Grand Piano"), 16));
        program.setU8(18, 1);
        QByteArray prg = test::prgImage();
        for (int k = 0; k < PrgRecordCount; ++k)
            PrgRecordStore(prg, k, k == 0 ? program : PrgRecord{});
        folder.write(QStringLiteral("Set.prg"), prg);

        QByteArray arr = test::arrImage();
        for (int n = 0; n < ArrRecordCount; ++n) {
            ArrRecord r;
            r.setName(n < 3 ? QByteArray("Ballad ") + QByteArray::number(n) : QByteArray());
            r.setStyleNumber(n < 3 ? 10 : 0);
            ArrRecordStore(arr, n, r);
        }
        folder.write(QStringLiteral("Show.arr"), arr);

        folder.write(QStringLiteral("Set.gbl"), test::gblImage());

        // The database full: DbRows entries of the start folder, in name order.
        QByteArray db = DBArrEmptyImage(folder.folder());
        for (int e = 0; e < DbRows && DBArrSlotFirst + e <= DBArrSlotLast; ++e) {
            const int off = DBArrSlotOffset(DBArrSlotFirst + e);
            const int id = DBArrIdFirst + e;
            db.replace(off, DBArrNameSize,
                       bytes::padRight(QByteArray("Song") + QByteArray::number(e).rightJustified(3, '0'), DBArrNameSize,
                                       ' '));
            db[off + 24] = static_cast<char>(id & 0xFF);
            db[off + 25] = static_cast<char>(id >> 8);
            db[DBArrIdTableOffset + id - DBArrIdFirst] = 1;
        }
        folder.write(QStringLiteral("d40DBArr"), db);
    }

    test::RecordingMidiSystem midi;
    test::RecordingMessageBoxes boxes;
    test::ScriptedFileDialogs dialogs;
    test::TempFolder folder;
    PaintWatch watch;
};

struct Editor {
    const char* name;
    ChildWindow* (Bench::*open)();
};

const Editor Editors[] = {
    {"program editor", &Bench::OpenPrgEditor},
    {"arrangement editor", &Bench::OpenArrEditor},
    {"global editor", &Bench::OpenGblEditor},
    {"database editor (997 rows)", &Bench::OpenDbEditor},
};

int RunBench(int runs)
{
    Bench bench(2);
    double largest = 0;
    for (const Editor& e : Editors) {
        // Once each, untimed: the caches warm up and the editor's size is known.
        QWidget* w = nullptr;
        bench.TimeOpen([&] { return (bench.*e.open)(); }, &w);
        if (!w) {
            std::printf("%s: did not open\n", e.name);
            return 1;
        }
        const QRect place = w->geometry();
        const QSize size = place.size();
        Bench::Close(w);
        bench.TimeOpen([&] { return bench.OpenPlain(place); }, &w);
        Bench::Close(w);

        std::vector<double> editor, plain, editorCpu, plainCpu;
        for (int i = 0; i < runs; ++i) {
            const Bench::Timing p = bench.TimeOpen([&] { return bench.OpenPlain(place); }, &w);
            Bench::Close(w);
            const Bench::Timing t = bench.TimeOpen([&] { return (bench.*e.open)(); }, &w);
            Bench::Close(w);
            if (p.wall > 0 && t.wall > 0) {
                plain.push_back(p.wall);
                plainCpu.push_back(p.cpu);
                editor.push_back(t.wall);
                editorCpu.push_back(t.cpu);
            }
        }
        const double ratio = Median(editor) / Median(plain);
        largest = std::max(largest, ratio);
        std::printf("%-27s %4dx%-4d %6.2f ms, plain window %5.2f ms: ratio %5.2f "
                    "(processor time %6.2f / %5.2f ms: %5.2f)\n",
                    e.name, size.width(), size.height(), Median(editor), Median(plain), ratio, Median(editorCpu),
                    Median(plainCpu), Median(editorCpu) / Median(plainCpu));
        std::fflush(stdout);
    }
    std::printf("editors' open ratio (largest, over %d opens each): %.2f\n", runs, largest);
    return 0;
}

// ---- Screenshots ----

class Shots {
public:
    Shots(QWidget* main, QString folder, QString prefix)
        : main_(main), folder_(std::move(folder)), prefix_(std::move(prefix))
    {
    }

    void Take(const QString& name)
    {
        // The main window active, as the user's is (a list that closed gives it back late).
        if (!QApplication::activePopupWidget()) {
            main_->activateWindow();
            for (int i = 0; i < 50 && !main_->isActiveWindow(); ++i) {
                Bench::Settle();
                QThread::msleep(20);
            }
        }
        // Let the window system draw what was painted before the screen is read.
        for (int i = 0; i < 5; ++i) {
            Bench::Settle();
            QThread::msleep(20);
        }
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        shot.save(folder_ + QLatin1Char('/') + prefix_ + QLatin1Char('-') + name + QStringLiteral(".png"));
    }
    // Every page of the window's tabs.
    void Pages(QTabWidget* tabs, const QString& name)
    {
        for (int p = 0; p < tabs->count(); ++p) {
            tabs->setCurrentIndex(p);
            Take(QStringLiteral("%1-page%2").arg(name).arg(p));
        }
        tabs->setCurrentIndex(0);
    }
    // A list box opened, shot, closed.
    void Popup(QComboBox* box, const QString& name)
    {
        // A list that the window system closed at once (a grab it refused) is opened again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            box->showPopup();
            Bench::Settle();
            QThread::msleep(50);
            Bench::Settle();
            if (box->view()->isVisible())
                break;
        }
        Take(name);
        box->hidePopup();
    }

private:
    QWidget* main_;
    QString folder_;
    QString prefix_;
};

void Press(QWidget* w)
{
    test::ClickAt(w, QPoint(3, 3));
}

// The pointer over the middle of `w` (nullptr: in the screen's far corner).
void PointAt(QWidget* w)
{
    QCursor::setPos(w ? w->mapToGlobal(w->rect().center()) : QPoint(1279, 1023));
}

// The page of `tabs` that holds `w`.
void ShowPageOf(QTabWidget* tabs, QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (tabs->indexOf(p) >= 0)
            tabs->setCurrentWidget(p);
}

int RunShots(const QString& folder, int language)
{
    QApplication::setCursorFlashTime(0); // a text cursor that does not blink shows the same in every shot
    Bench bench(language);
    bench.main->resize(1270, 990); // room for the largest editor and its lists
    PointAt(nullptr);
    Shots shots(bench.main, folder, language == 1 ? QStringLiteral("it") : QStringLiteral("en"));
    QWidget* w = nullptr;

    // The global editor's pages as the first open of a run shows them, then every editor as
    // later opens show it (the program and arrangement editors opened and closed once).
    bench.TimeOpen([&] { return bench.OpenGblEditor(); }, &w);
    auto* first = qobject_cast<frmGbl*>(w);
    if (!first)
        return 1;
    shots.Pages(first->SSTab1, QStringLiteral("gbl-first"));
    Bench::Close(first);
    for (ChildWindow* (Bench::*open)() : {&Bench::OpenPrgEditor, &Bench::OpenArrEditor}) {
        bench.TimeOpen([&] { return (bench.*open)(); }, &w);
        Bench::Close(w);
    }

    bench.TimeOpen([&] { return bench.OpenPrgEditor(); }, &w);
    auto* prg = qobject_cast<frmEditPrg*>(w);
    if (!prg)
        return 1;
    prg->EffCombo[0]->objectName(); // a control of a page not shown yet reached by code
    shots.Pages(prg->SSTab1, QStringLiteral("prg"));
    Press(prg->BasText[1]); // a multisample box armed for a pick, its list moved below the editor
    if (FrmMultisampleInst)
        FrmMultisampleInst->move(0, prg->geometry().bottom() + 10);
    shots.Take(QStringLiteral("prg-pick"));
    Press(prg->BasText[1]);
    if (FrmMultisampleInst)
        Bench::Close(FrmMultisampleInst.data());
    prg->Show();
    Press(prg->BasText[0]); // the name box highlighted
    shots.Take(QStringLiteral("prg-name-picked"));
    Press(prg->BasText[0]);
    prg->BasText[0]->setFocus();
    prg->BasText[0]->selectAll();
    shots.Take(QStringLiteral("prg-name-selected"));
    prg->BasCombo[0]->setFocus(Qt::TabFocusReason);
    PointAt(prg->BasCombo[1]);
    shots.Take(QStringLiteral("prg-focus-hover"));
    PointAt(nullptr);
    shots.Popup(prg->BasCombo[0], QStringLiteral("prg-list"));
    shots.Take(QStringLiteral("prg-after-list")); // the box as its list left it
    prg->SSTab1->setCurrentIndex(5);
    prg->EffCombo[0]->setCurrentIndex(47); // No Effect greys the dry/wet row
    emit prg->EffCombo[0]->activated(47);
    shots.Take(QStringLiteral("prg-noeffect"));
    shots.Popup(prg->EffCombo[0], QStringLiteral("prg-effects-list"));
    prg->EffCombo[0]->setCurrentIndex(0);
    emit prg->EffCombo[0]->activated(0);
    Bench::Close(prg);

    bench.TimeOpen([&] { return bench.OpenArrEditor(); }, &w);
    auto* arr = qobject_cast<frmEditArr*>(w);
    if (!arr)
        return 1;
    arr->Combo2[53]->objectName(); // a control of a page not shown yet reached by code
    shots.Pages(arr->SSTab1, QStringLiteral("arr"));
    Press(arr->Text1[1]); // the style field armed for a pick
    shots.Take(QStringLiteral("arr-pick"));
    Press(arr->Text1[1]);
    arr->Text1[0]->setFocus();
    arr->Text1[0]->selectAll();
    shots.Take(QStringLiteral("arr-name-selected"));
    arr->Combo2[0]->setFocus(Qt::TabFocusReason);
    PointAt(arr->Combo2[1]);
    shots.Take(QStringLiteral("arr-focus-hover"));
    PointAt(nullptr);
    shots.Popup(arr->Combo2[0], QStringLiteral("arr-list"));
    shots.Popup(arr->Combo1[0], QStringLiteral("arr-list2"));
    shots.Take(QStringLiteral("arr-after-list"));
    shots.Popup(arr->EffCombo[0], QStringLiteral("arr-effects-list")); // the longest names
    Bench::Close(arr);

    bench.TimeOpen([&] { return bench.OpenGblEditor(); }, &w);
    auto* gbl = qobject_cast<frmGbl*>(w);
    if (!gbl)
        return 1;
    gbl->ControlOf({GblArray::Check3, 0}); // a control of a page not shown yet reached by code
    shots.Pages(gbl->SSTab1, QStringLiteral("gbl"));
    for (int p = 0; p < gbl->SSTab1->count(); ++p) {
        // The first list box of the page, open.
        const QList<QComboBox*> boxes = gbl->SSTab1->widget(p)->findChildren<QComboBox*>();
        if (!boxes.isEmpty()) {
            gbl->SSTab1->setCurrentIndex(p);
            shots.Popup(boxes.first(), QStringLiteral("gbl-page%1-list").arg(p));
        }
    }
    QComboBox* longest = nullptr; // a long list scrolls
    for (QComboBox* box : gbl->findChildren<QComboBox*>())
        if (!longest || box->count() > longest->count())
            longest = box;
    ShowPageOf(gbl->SSTab1, longest);
    PointAt(longest);
    shots.Take(QStringLiteral("gbl-hover"));
    PointAt(nullptr);
    shots.Popup(longest, QStringLiteral("gbl-long-list"));
    shots.Take(QStringLiteral("gbl-after-list"));
    Bench::Close(gbl);
    return 0;
}

// ---- One open for callgrind ----

// The opens callgrind counts: scripts/editorbench.sh --callgrind collects inside these two
// functions only and reads their inclusive costs. The opens they time are made outside
// them, so no function inside carries their names; each counts its calls, so the compiler
// keeps them apart.
int editorOpens = 0;
int plainOpens = 0;

__attribute__((noinline)) void ProfiledEditorOpen(Bench& bench, const std::function<QWidget*()>& open, QWidget** w)
{
    bench.TimeOpen(open, w);
    ++editorOpens;
}

__attribute__((noinline)) void ProfiledPlainOpen(Bench& bench, const std::function<QWidget*()>& open, QWidget** w)
{
    bench.TimeOpen(open, w);
    ++plainOpens;
}

int RunProfile(int editor)
{
    if (editor < 0 || editor >= static_cast<int>(std::size(Editors)))
        return 2;
    const Editor& e = Editors[editor];
    Bench bench(2);
    QWidget* w = nullptr;
    QRect place;
    for (int i = 0; i < 2; ++i) {
        bench.TimeOpen([&] { return (bench.*e.open)(); }, &w);
        if (!w)
            return 1;
        place = w->geometry();
        Bench::Close(w);
        bench.TimeOpen([&] { return bench.OpenPlain(place); }, &w);
        Bench::Close(w);
    }
    // One open each of the plain window and the editor, after opens that warmed the caches.
    ProfiledPlainOpen(bench, [&] { return bench.OpenPlain(place); }, &w);
    Bench::Close(w);
    ProfiledEditorOpen(bench, [&] { return (bench.*e.open)(); }, &w);
    Bench::Close(w);
    std::printf("%s\n", e.name);
    return editorOpens == 1 && plainOpens == 1 ? 0 : 1;
}

QString FocusName(QWidget* w)
{
    if (!w) return "null";
    QString n = w->objectName();
    if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
    QWidget* p = w->parentWidget();
    if (p && !p->objectName().isEmpty()) n = p->objectName() + "/" + n;
    return n;
}

void TabCycle(QWidget* win, QTabWidget* tabs, const char* name)
{
    for (int p = 0; p < tabs->count(); ++p) {
        tabs->setCurrentIndex(p);
        Bench::Settle();
        win->window()->activateWindow();
        for (int i = 0; i < 50 && !win->window()->isActiveWindow(); ++i) { Bench::Settle(); QThread::msleep(20); }
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        Bench::Settle();
        if (!QApplication::focusWidget()) { std::printf("no focus\n"); return; }
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            std::printf("%s page %d %s:", name, p, key == Qt::Key_Tab ? "tab" : "backtab");
            QWidget* start = QApplication::focusWidget();
            for (int i = 0; i < 300; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* f = QApplication::focusWidget();
                std::printf(" %s", qPrintable(FocusName(f)));
                if (f == start || !win->isAncestorOf(f)) break;
            }
            std::printf("\n");
        }
    }
}

int RunTabs()
{
    Bench bench(2);
    QWidget* w = nullptr;
    bench.TimeOpen([&] { return bench.OpenPrgEditor(); }, &w);
    TabCycle(w, qobject_cast<frmEditPrg*>(w)->SSTab1, "prg");
    Bench::Close(w);
    bench.TimeOpen([&] { return bench.OpenArrEditor(); }, &w);
    TabCycle(w, qobject_cast<frmEditArr*>(w)->SSTab1, "arr");
    Bench::Close(w);
    for (int k = 0; k < 2; ++k) {
    bench.TimeOpen([&] { return bench.OpenGblEditor(); }, &w);
    TabCycle(w, qobject_cast<frmGbl*>(w)->SSTab1, "gbl");
    Bench::Close(w);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ChooseEventLoop(); // as the program's start does
    QApplication app(argc, argv);
    InstallAppStyle();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("bench"))
        return RunBench(argc > 2 ? std::max(1, std::atoi(argv[2])) : 15);
    if (mode == QLatin1String("tabs"))
        return RunTabs();
    if (mode == QLatin1String("profile") && argc > 2)
        return RunProfile(std::atoi(argv[2]));
    if (mode == QLatin1String("shots") && argc > 3)
        return RunShots(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "it") == 0 ? 1 : 2);
    std::fprintf(stderr,
                 "usage: %s bench [RUNS] | shots FOLDER it|en | profile EDITOR (0-3, for callgrind)"
                 " | tabs (the focus order of each editor page, by Tab and Backtab)\n",
                 argv[0]);
    return 2;
}
