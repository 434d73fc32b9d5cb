// The program with a driver for scripts/dragbench.sh: it starts as the program does, in the
// current folder, with a JACK receiver of its own (client "dragbench", a MIDI input that
// records every event with its time in its process callback, and a MIDI output so that an
// input device exists), chooses the receiver as MIDI out device and then, as a user would:
//   1. drags the Master Tune slider of the global parameters window with the mouse, one move
//      every 2 ms for a second (a whole global block sent on every step);
//   2. steps an oscillator slider of the program editor with the arrow keys every 2 ms for a
//      second (an oscillator select and a parameter change on every step).
// After each it waits for the output to settle and measures the time from the last step that
// changed the value shown to the arrival of the last message of that kind, and whether that
// message holds the value shown. The last line printed is
//   lag_ms=N bytes=B last_ok=yes|no
// with the longer of the two lags, the bytes received, and whether both last messages held
// the values shown. Not a test: the figures depend on the machine.
#include "base/winstate.h"
#include "global/frmgbl.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "programs/frmeditprg.h"
#include "programs/prgedit.h"

#include "../benchprogram.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using namespace v40;
using benchtools::nowNs;
using benchtools::Receiver;

// A System Exclusive message received whole, and when its F7 arrived.
struct Received {
    QByteArray bytes;
    int64_t ns = 0;
};

std::vector<Received> messagesOf(const Receiver& rx, size_t fromEvent, int64_t& byteCount)
{
    std::vector<Received> out;
    QByteArray current;
    byteCount = 0;
    const std::vector<Receiver::Event> events = rx.events();
    for (size_t i = fromEvent; i < events.size(); ++i) {
        const Receiver::Event& e = events[i];
        byteCount += e.size;
        for (uint32_t k = 0; k < e.size; ++k) {
            const auto b = static_cast<char>(rx.bytes()[e.offset + k]);
            if (b == char(0xF0))
                current.clear();
            current.append(b);
            if (b == char(0xF7) && current.startsWith(char(0xF0))) {
                out.push_back({current, e.ns});
                current.clear();
            }
        }
    }
    return out;
}

// One measured phase: steps every 2 ms for a second, then a wait for the output to settle.
struct Phase {
    const char* name = "";
    uint8_t function = 0; // the System Exclusive function of the messages measured
    std::function<bool()> step; // one step; true when the value shown changed
    std::function<void()> end;
    int64_t lastStepNs = 0;
    QByteArray expected; // the message of the last value shown
    int steps = 0;
    size_t firstEvent = 0;
};

class Driver : public QObject {
public:
    explicit Driver(Receiver& rx) : rx_(rx) {}

    void Start()
    {
        if (const char* why = benchtools::ChooseReceiverOutput("dragbench")) {
            std::printf("%s\n", why);
            Finish(false);
            return;
        }
        QTimer::singleShot(300, this, [this] { GlobalPhase(); });
    }

private:
    void GlobalPhase()
    {
        frmMain* main = frmMain::instance();
        GblDataPresent = 1;
        main->Item(QStringLiteral("mnuGlobalParam"))->setEnabled(true);
        main->Item(QStringLiteral("mnuGlobalParam"))->trigger();
        auto* w = qobject_cast<frmGbl*>(FrmGblInst[0].data());
        if (!w) {
            std::printf("the global parameters window did not open\n");
            Finish(false);
            return;
        }
        w->activateWindow();
        QScrollBar* bar = w->GblHScroll1[0]; // Master Tune
        phase_ = Phase{};
        phase_.name = "global Master Tune drag";
        phase_.function = 0x51;
        // The mouse on the slider's handle, then moved one pixel every step, back and forth
        // over the groove.
        QTimer::singleShot(300, this, [this, bar] {
            QStyleOptionSlider opt;
            opt.initFrom(bar);
            opt.subControls = QStyle::SC_All;
            opt.orientation = bar->orientation();
            opt.minimum = bar->minimum();
            opt.maximum = bar->maximum();
            opt.sliderPosition = bar->sliderPosition();
            opt.sliderValue = bar->value();
            opt.singleStep = bar->singleStep();
            opt.pageStep = bar->pageStep();
            const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
            const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
            dragAt_ = handle.center();
            dragLow_ = groove.left() + handle.width() / 2;
            dragHigh_ = groove.right() - handle.width() / 2;
            Mouse(bar, QEvent::MouseButtonPress, dragAt_);
            phase_.step = [this, bar] {
                const int before = bar->value();
                if (dragAt_.x() + dragDir_ > dragHigh_ || dragAt_.x() + dragDir_ < dragLow_)
                    dragDir_ = -dragDir_;
                dragAt_.rx() += dragDir_;
                Mouse(bar, QEvent::MouseMove, dragAt_);
                return bar->value() != before;
            };
            phase_.end = [this, bar] { Mouse(bar, QEvent::MouseButtonRelease, dragAt_); };
            RunPhase([this] { ProgramPhase(); });
        });
    }

    void ProgramPhase()
    {
        frmMain* main = frmMain::instance();
        // The Edit of a program window, on a new program file's first program.
        main->Item(QStringLiteral("mnuNuovoPrg"))->trigger();
        ChildWindow* file = main->ActiveChild();
        if (!file) {
            std::printf("no new program window\n");
            Finish(false);
            return;
        }
        PrgEditBufLoad(file->Tag, 0);
        TxModePrg();
        PrgEditShow();
        auto* editor = qobject_cast<frmEditPrg*>(FrmEditPrgInst.data());
        if (!editor) {
            std::printf("the program editor did not open\n");
            Finish(false);
            return;
        }
        QScrollBar* bar = editor->OscHScroll[9]; // oscillator 1, VDF cutoff
        for (int p = 0; p < editor->SSTab1->count(); ++p)
            if (editor->SSTab1->widget(p)->isAncestorOf(bar))
                editor->SSTab1->setCurrentIndex(p);
        editor->activateWindow();
        bar->setFocus();
        phase_ = Phase{};
        phase_.name = "program editor slider steps";
        phase_.function = 0x60;
        QTimer::singleShot(300, this, [this, bar] {
            phase_.step = [this, bar] {
                // An arrow key; at the end of the range the other one.
                const int before = bar->value();
                for (int tries = 0; tries < 2 && bar->value() == before; ++tries) {
                    if (tries == 1)
                        keyDir_ = -keyDir_;
                    const int key = keyDir_ > 0 ? Qt::Key_Right : Qt::Key_Left;
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                    QCoreApplication::sendEvent(bar, &press);
                    QCoreApplication::sendEvent(bar, &release);
                }
                return bar->value() != before;
            };
            phase_.end = [] {};
            RunPhase([this] { Finish(true); });
        });
    }

    static void Mouse(QWidget* w, QEvent::Type type, QPoint at)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }

    // Steps every 2 ms for a second, lets the output settle, measures, then `next`.
    void RunPhase(std::function<void()> next)
    {
        phase_.firstEvent = rx_.events().size();
        const int64_t until = nowNs() + 1000000000;
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(2);
        connect(timer, &QTimer::timeout, this, [this, timer, until, next = std::move(next)] {
            if (nowNs() < until) {
                ++phase_.steps;
                if (phase_.step()) {
                    phase_.lastStepNs = nowNs();
                    phase_.expected = MidiHdr;
                }
                return;
            }
            timer->stop();
            timer->deleteLater();
            phase_.end();
            Settle(nowNs(), rx_.events().size(), next);
        });
        timer->start();
    }

    // Waits until nothing has arrived for a second (at most two minutes), then measures and
    // goes on with `next`.
    void Settle(int64_t quietSince, size_t seen, std::function<void()> next)
    {
        QTimer::singleShot(100, this, [this, quietSince, seen, next = std::move(next)]() mutable {
            const size_t now = rx_.events().size();
            if (now != seen) {
                quietSince = nowNs();
                seen = now;
            }
            if (nowNs() - quietSince < 1000000000 && nowNs() - phase_.lastStepNs < 120 * int64_t(1000000000)) {
                Settle(quietSince, seen, std::move(next));
                return;
            }
            Measure();
            next();
        });
    }

    void Measure()
    {
        int64_t bytes = 0;
        const std::vector<Received> messages = messagesOf(rx_, phase_.firstEvent, bytes);
        const Received* last = nullptr;
        for (const Received& m : messages)
            if (m.bytes.size() > 4 && static_cast<uint8_t>(m.bytes[4]) == phase_.function)
                last = &m;
        const bool ok = last && last->bytes == phase_.expected && phase_.lastStepNs > 0;
        const double lag = last ? static_cast<double>(last->ns - phase_.lastStepNs) / 1e6 : -1;
        std::printf("%s: %d steps, lag %.1f ms from the last step to the last message, %lld bytes, last %s\n",
                    phase_.name, phase_.steps, lag, static_cast<long long>(bytes),
                    ok ? "holds the value shown" : "does NOT hold the value shown");
        std::fflush(stdout);
        lagMs_ = std::max(lagMs_, last ? lag : 1e9);
        bytes_ += bytes;
        allOk_ = allOk_ && ok;
    }

    void Finish(bool measured)
    {
        std::printf("lag_ms=%.0f bytes=%lld last_ok=%s\n", measured ? lagMs_ : -1.0, static_cast<long long>(bytes_),
                    measured && allOk_ ? "yes" : "no");
        std::fflush(stdout);
        // The windows hold edits a close would ask about: the run ends here, writing nothing.
        ::_exit(measured ? 0 : 1);
    }

    Receiver& rx_;
    Phase phase_;
    QPoint dragAt_;
    int dragLow_ = 0;
    int dragHigh_ = 0;
    int dragDir_ = 1;
    int keyDir_ = 1;
    double lagMs_ = 0;
    int64_t bytes_ = 0;
    bool allOk_ = true;
};

} // namespace

int main(int argc, char** argv)
{
    return benchtools::RunWithReceiver<Driver>(argc, argv, "dragbench");
}
