// The program with a driver for scripts/keybench.sh: it starts as the program does, in the
// current folder, with a JACK receiver of its own (client "keybench", see ../jackreceiver.h),
// chooses the receiver as MIDI out device, opens the on-screen keyboard (View > Keyboard) and
// then, as a user would:
//   1. presses keys with the mouse: a press and, 30 ms later, its release, at random moments
//      60 to 140 ms apart, so the presses fall on every phase of the JACK period; 60 presses;
//   2. opens a new arrangement window (File > New Arr), sends its bank (Load Arr, enabled as a
//      paste enables it: 12,002 bytes, 3.84 s on the wire) and taps a key every 500 ms from
//      just after the click on, for 10 s.
// For each press it measures the time from the press to the arrival of its Note On at the
// receiver, and prints as its last line
//   press_to_port_ms=N presses=P taps_after_bank_ms=M taps_after_bank_max_ms=X taps=T
// with the median of those times in the first part (a Note On lost on the way is counted
// apart), and their median and longest among the T taps pressed a second or more after the
// bank's last byte arrived (a lag carried over from the bank would show in both). A box the
// program shows meanwhile (a failure it met) is printed and closed. Not a test: the figures
// depend on the machine.
#include "arrangements/frmarrnew.h"
#include "mainwin/frmmain.h"
#include "mainwin/frmtastiera.h"
#include "mainwin/openers.h"

#include "../benchprogram.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace v40;
using benchtools::nowNs;
using benchtools::Receiver;

constexpr int Presses = 60;
// The taps behind the bank: one every TapEveryMs, from TapFirstMs after the click on.
constexpr int Taps = 20;
constexpr int TapEveryMs = 500;
constexpr int TapFirstMs = 200;
// Taps pressed this long after the bank's last byte arrived are measured.
constexpr int64_t TapsAfterBankNs = 1000000000;

class Driver : public QObject {
public:
    explicit Driver(Receiver& rx) : rx_(rx) {}

    void Start()
    {
        if (const char* why = benchtools::ChooseReceiverOutput("keybench")) {
            Fail(why);
            return;
        }
        frmMain* main = frmMain::instance();
        main->Item(QStringLiteral("mnuTastiera"))->trigger();
        keyboard_ = qobject_cast<frmTastiera*>(FrmTastieraInst.data());
        if (!keyboard_) {
            Fail("the keyboard window did not open");
            return;
        }
        keyboard_->activateWindow();
        // A failure the program shows (on a loaded machine a JACK server at a short period
        // may run late: the output then fails what it may have lost) is printed and its box
        // closed, as a user would, so the run goes on.
        auto* boxes = new QTimer(this);
        connect(boxes, &QTimer::timeout, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::printf("a box was shown: %s\n", qPrintable(box->text().simplified()));
                box->done(QMessageBox::Ok);
            }
        });
        boxes->start(200);
        // The window's opening messages (its controllers, the split point) leave first.
        QTimer::singleShot(1000, this, [this] {
            firstEvent_ = rx_.events().size();
            NextPress();
        });
    }

private:
    void NextPress()
    {
        if (pressNs_.size() == Presses) {
            QTimer::singleShot(1000, this, [this] {
                MeasurePresses();
                LoadBank();
            });
            return;
        }
        QTimer::singleShot(std::uniform_int_distribution<int>(60, 140)(rng_), this, [this] {
            Tap(pressNs_);
            QTimer::singleShot(30, this, [this] { NextPress(); });
        });
    }

    // Presses a key, recording when in `presses`, and releases it 30 ms later.
    void Tap(std::vector<int64_t>& presses)
    {
        QWidget* key = keyboard_->Key[24 + static_cast<int>(presses.size() % 12)];
        presses.push_back(nowNs());
        Mouse(key, QEvent::MouseButtonPress);
        QTimer::singleShot(30, this, [key] { Mouse(key, QEvent::MouseButtonRelease); });
    }

    // File > New Arr, then Load Arr in the new window; taps follow, one every 500 ms.
    void LoadBank()
    {
        bankFirstEvent_ = rx_.events().size();
        frmMain::instance()->Item(QStringLiteral("mnuNuovoArr"))->trigger();
        frmArrNew* arrangement = nullptr;
        for (int n = static_cast<int>(FrmArrNewInst.size()) - 1; n >= 1 && !arrangement; --n)
            if (ChildOpen(FrmArrNewInst[n]))
                arrangement = qobject_cast<frmArrNew*>(FrmArrNewInst[n].data());
        if (!arrangement) {
            Fail("the new arrangement window did not open");
            return;
        }
        arrangement->CommLoadArr->setEnabled(true);
        arrangement->CommLoadArr->click();
        keyboard_->activateWindow();
        QTimer::singleShot(TapFirstMs, Qt::PreciseTimer, this, [this] { NextTap(); });
    }

    // A tap, and the next one TapEveryMs later (each timed from the one before, so no two
    // overlap), then the measure a second after the last.
    void NextTap()
    {
        Tap(tapNs_);
        if (tapNs_.size() == Taps)
            QTimer::singleShot(1000, this, [this] { MeasureTaps(); });
        else
            QTimer::singleShot(TapEveryMs, Qt::PreciseTimer, this, [this] { NextTap(); });
    }

    static void Mouse(QWidget* w, QEvent::Type type)
    {
        const QPointF at(w->width() / 2.0, w->height() * 0.8);
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }

    // The arrival of the Note On of each press, from event `fromEvent` on (each press's Note
    // On is the first to arrive after it and before the next press); -1 for one lost on the
    // way (a JACK cycle of ours that ran late loses its events).
    std::vector<int64_t> NoteOnArrivals(const std::vector<int64_t>& presses, size_t fromEvent) const
    {
        std::vector<int64_t> noteOns;
        const std::vector<Receiver::Event> events = rx_.events();
        for (size_t i = fromEvent; i < events.size(); ++i) {
            const Receiver::Event& e = events[i];
            const uint8_t* b = rx_.bytes() + e.offset;
            if (e.size == 3 && (b[0] & 0xF0) == 0x90 && b[2] != 0)
                noteOns.push_back(e.ns);
        }
        std::vector<int64_t> arrivals;
        size_t next = 0;
        for (size_t k = 0; k < presses.size(); ++k) {
            const int64_t until = k + 1 < presses.size() ? presses[k + 1] : INT64_MAX;
            while (next < noteOns.size() && noteOns[next] < presses[k])
                ++next;
            arrivals.push_back(next < noteOns.size() && noteOns[next] < until ? noteOns[next++] : -1);
        }
        return arrivals;
    }

    void MeasurePresses()
    {
        std::vector<double> ms;
        const std::vector<int64_t> arrivals = NoteOnArrivals(pressNs_, firstEvent_);
        for (size_t k = 0; k < pressNs_.size(); ++k)
            if (arrivals[k] >= 0)
                ms.push_back(static_cast<double>(arrivals[k] - pressNs_[k]) / 1e6);
        if (ms.size() < pressNs_.size() / 2) {
            std::printf("%zu presses, %zu Note On messages arrived\n", pressNs_.size(), ms.size());
            Fail("most presses did not arrive");
            return;
        }
        if (ms.size() != pressNs_.size())
            std::printf("%zu of %zu Note On messages did not arrive\n", pressNs_.size() - ms.size(), pressNs_.size());
        std::sort(ms.begin(), ms.end());
        std::printf("press to Note On at the port: min %.2f ms, median %.2f ms, max %.2f ms\n", ms.front(),
                    ms[ms.size() / 2], ms.back());
        pressMedianMs_ = ms[ms.size() / 2];
    }

    // When the last byte of the bank (F0 42 3g 4D 64 ... F7) arrived, -1 when it did not, and
    // its length (shorter than 12,002 bytes when its output cut it).
    std::pair<int64_t, int> BankArrival() const
    {
        const std::vector<Receiver::Event> events = rx_.events();
        QByteArray head;
        int length = 0;
        for (size_t i = bankFirstEvent_; i < events.size(); ++i) {
            const Receiver::Event& e = events[i];
            for (uint32_t k = 0; k < e.size; ++k) {
                const auto b = static_cast<char>(rx_.bytes()[e.offset + k]);
                if (b == char(0xF0)) {
                    head = QByteArray(1, b);
                    length = 1;
                    continue;
                }
                if (head.isEmpty())
                    continue;
                ++length;
                if (head.size() < 5)
                    head.append(b);
                else if (b == char(0xF7) && static_cast<uint8_t>(head[4]) == 0x64)
                    return {e.ns, length};
            }
        }
        return {-1, 0};
    }

    void MeasureTaps()
    {
        const auto [bankNs, bankLength] = BankArrival();
        if (bankNs < 0) {
            Fail("the bank did not arrive");
            return;
        }
        if (bankLength != 12002)
            std::printf("the bank arrived cut, %d bytes (its output failed it on the way)\n", bankLength);
        const std::vector<int64_t> arrivals = NoteOnArrivals(tapNs_, bankFirstEvent_);
        std::vector<double> ms;
        size_t lost = 0;
        for (size_t k = 0; k < tapNs_.size(); ++k) {
            if (tapNs_[k] < bankNs + TapsAfterBankNs)
                continue;
            if (arrivals[k] < 0)
                ++lost;
            else
                ms.push_back(static_cast<double>(arrivals[k] - tapNs_[k]) / 1e6);
        }
        if (ms.empty()) {
            Fail("no tap was measured after the bank");
            return;
        }
        if (lost != 0)
            std::printf("%zu of %zu Note On messages after the bank did not arrive\n", lost, lost + ms.size());
        std::sort(ms.begin(), ms.end());
        std::printf("taps behind a bank (its last byte %.2f s after the first tap), %zu taps pressed 1 s or more after "
                    "it: press to Note On at the port: min %.2f ms, median %.2f ms, max %.2f ms\n",
                    static_cast<double>(bankNs - tapNs_.front()) / 1e9, ms.size(), ms.front(), ms[ms.size() / 2],
                    ms.back());
        std::printf("press_to_port_ms=%.2f presses=%zu taps_after_bank_ms=%.2f taps_after_bank_max_ms=%.2f taps=%zu\n",
                    pressMedianMs_, pressNs_.size(), ms[ms.size() / 2], ms.back(), ms.size());
        std::fflush(stdout);
        // The windows would ask nothing, but the run ends here, writing nothing.
        ::_exit(0);
    }

    // Says why the run ends early, with the median of the first part when it was measured.
    void Fail(const char* why) const
    {
        const size_t presses = pressMedianMs_ < 0 ? 0 : pressNs_.size();
        std::printf("%s\npress_to_port_ms=%.2f presses=%zu taps_after_bank_ms=-1 taps_after_bank_max_ms=-1 taps=0\n", why,
                    pressMedianMs_, presses);
        std::fflush(stdout);
        ::_exit(1);
    }

    Receiver& rx_;
    frmTastiera* keyboard_ = nullptr;
    size_t firstEvent_ = 0;
    std::vector<int64_t> pressNs_;
    double pressMedianMs_ = -1;
    size_t bankFirstEvent_ = 0;
    std::vector<int64_t> tapNs_;
    std::mt19937 rng_{41};
};

} // namespace

int main(int argc, char** argv)
{
    return benchtools::RunWithReceiver<Driver>(argc, argv, "keybench");
}
