// The program with a driver for scripts/keybench.sh: it starts as the program does, in the
// current folder, with a JACK receiver of its own (client "keybench", see ../jackreceiver.h),
// chooses the receiver as MIDI out device, opens the on-screen keyboard (View > Keyboard) and
// then, as a user would, presses keys with the mouse: a press and, 30 ms later, its release,
// at random moments 60 to 140 ms apart, so the presses fall on every phase of the JACK
// period. For each press it measures the time from the press to the arrival of its Note On
// at the receiver, and prints as its last line
//   press_to_port_ms=N presses=P
// with the median of those times (a Note On lost on the way is counted apart). Not a test: the figures depend on the machine.
#include "mainwin/frmmain.h"
#include "mainwin/frmtastiera.h"
#include "mainwin/openers.h"

#include "../benchprogram.h"

#include <QAction>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using namespace v40;
using benchtools::nowNs;
using benchtools::Receiver;

constexpr int Presses = 60;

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
            QTimer::singleShot(1000, this, [this] { Measure(); });
            return;
        }
        QTimer::singleShot(std::uniform_int_distribution<int>(60, 140)(rng_), this, [this] {
            QWidget* key = keyboard_->Key[24 + static_cast<int>(pressNs_.size() % 12)];
            pressNs_.push_back(nowNs());
            Mouse(key, QEvent::MouseButtonPress);
            QTimer::singleShot(30, this, [this, key] {
                Mouse(key, QEvent::MouseButtonRelease);
                NextPress();
            });
        });
    }

    static void Mouse(QWidget* w, QEvent::Type type)
    {
        const QPointF at(w->width() / 2.0, w->height() * 0.8);
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }

    void Measure()
    {
        std::vector<int64_t> noteOns;
        const std::vector<Receiver::Event> events = rx_.events();
        for (size_t i = firstEvent_; i < events.size(); ++i) {
            const Receiver::Event& e = events[i];
            const uint8_t* b = rx_.bytes() + e.offset;
            if (e.size == 3 && (b[0] & 0xF0) == 0x90 && b[2] != 0)
                noteOns.push_back(e.ns);
        }
        // Each press's Note On is the first to arrive after it and before the next press (the
        // presses are at least 60 ms apart). One lost on the way (a JACK cycle of ours that
        // ran late loses its events) is counted, not measured.
        std::vector<double> ms;
        size_t next = 0;
        for (size_t k = 0; k < pressNs_.size(); ++k) {
            const int64_t until = k + 1 < pressNs_.size() ? pressNs_[k + 1] : INT64_MAX;
            while (next < noteOns.size() && noteOns[next] < pressNs_[k])
                ++next;
            if (next < noteOns.size() && noteOns[next] < until)
                ms.push_back(static_cast<double>(noteOns[next++] - pressNs_[k]) / 1e6);
        }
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
        std::printf("press_to_port_ms=%.2f presses=%zu\n", ms[ms.size() / 2], pressNs_.size());
        std::fflush(stdout);
        // The keyboard window would ask nothing, but the run ends here, writing nothing.
        ::_exit(0);
    }

    static void Fail(const char* why)
    {
        std::printf("%s\npress_to_port_ms=-1 presses=0\n", why);
        std::fflush(stdout);
        ::_exit(1);
    }

    Receiver& rx_;
    frmTastiera* keyboard_ = nullptr;
    size_t firstEvent_ = 0;
    std::vector<int64_t> pressNs_;
    std::mt19937 rng_{41};
};

} // namespace

int main(int argc, char** argv)
{
    return benchtools::RunWithReceiver<Driver>(argc, argv, "keybench");
}
