// The Qt message boxes: wide enough for their whole title, their captions, the button Enter
// presses, and no control held down before one opened goes on repeating behind it.
#include "platform/filedialogs.h"
#include "platform/messageboxes.h"
#include "support/mouseclicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

using namespace v40;

TEST(QtMessageBoxes, EachBoxIsWideEnoughForItsWholeTitle)
{
    struct Case {
        QString title;
        QString text;
    };
    const Case cases[] = {
        {"Opening A very long arrangement file name.arr", "Error reading Companion.sty"},
        {"Reading d40DBArr", "File d40DBArr data error"},
    };
    for (const Case& c : cases) {
        int width = 0;
        QFont bold;
        // A zero-delay timer fires only once show() is running its modal loop, so the lambda finds
        // the open box as the active modal widget. Clicking Ok ends that loop so show() can
        // return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            bold = box->font();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(QtMessageBoxes().show(MsgOkExclamation, c.title, c.text), AnswerOk);
        // The box's font is captured inside the lambda and made bold only afterwards. The title is
        // measured in that bold font plus a 100 px margin: a title 300 px wide needs a box at
        // least 400 px wide.
        bold.setBold(true);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(c.title) + 100) << c.title.toStdString();
    }
}

TEST(QtMessageBoxes, TheButtonsShowTheCaptionsSetAndAnswerAsBefore)
{
    // The captions are given in the order Yes, No, Cancel, OK. The last case passes empty texts
    // and expects the default captions instead.
    const MsgButtonTexts italian{QStringLiteral("&S\u00EC"), QStringLiteral("&No"), QStringLiteral("Annulla"),
                                 QStringLiteral("OK")};
    struct Case {
        int style;
        MsgButtonTexts texts;
        QStringList captions; // in the order Yes, No, Cancel, OK; empty: no such button
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {MsgYesNoCancelExclamation, italian, {"&S\u00EC", "&No", "Annulla", ""}, QMessageBox::Cancel, AnswerCancel},
        {MsgYesNoExclamation, italian, {"&S\u00EC", "&No", "", ""}, QMessageBox::Yes, AnswerYes},
        {MsgOkExclamation, italian, {"", "", "", "OK"}, QMessageBox::Ok, AnswerOk},
        {MsgYesNoCancelExclamation, {}, {"&Yes", "&No", "Cancel", ""}, QMessageBox::No, AnswerNo},
    };
    for (const Case& c : cases) {
        // The button texts are shared state that persists past this call, so they are reset after
        // the loop and later tests see the defaults.
        setMsgButtonTexts(c.texts);
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The buttons are read in a fixed order, and a missing one yields an empty string, so
            // the list lines up with the case's four captions.
            for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
                shown << (box->button(which) ? box->button(which)->text() : QString());
            box->button(c.press)->click();
        });
        // The answer is checked against the button the lambda clicked, e.g. Cancel gives
        // AnswerCancel.
        EXPECT_EQ(QtMessageBoxes().show(c.style, "Title", "Text"), c.answer);
        EXPECT_EQ(shown, c.captions);
    }
    setMsgButtonTexts({});
}

namespace {
// A scroll bar that tells whether its arrow repeats.
struct ScrollBar : QScrollBar {
    using QScrollBar::QScrollBar;
    using QAbstractSlider::repeatAction;
};
// A window that counts the mouse releases reaching it.
struct Window : QWidget {
    int releases = 0;
    // The window receives a release only if one is passed on past its children, which this test
    // requires never happens.
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};
} // namespace

TEST(QtMessageBoxes, ABoxThatOpensStopsEveryRepeatOfTheControlsHeldDown)
{
    Window window;
    auto* bar = new ScrollBar(Qt::Horizontal, &window);
    bar->setGeometry(0, 0, 200, 20);
    bar->setRange(0, 127);
    auto* dragged = new ScrollBar(Qt::Horizontal, &window);
    dragged->setGeometry(0, 30, 200, 20);
    dragged->setRange(0, 127);
    auto* button = new QPushButton(QStringLiteral("+"), &window);
    button->setGeometry(0, 60, 40, 24);
    button->setAutoRepeat(true);
    auto* idle = new QSlider(Qt::Horizontal, &window); // not touched: nothing to let go
    idle->setGeometry(0, 90, 200, 20);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();

    // The user holds an arrow down, drags a thumb and holds the repeating button.
    const auto press = [](QWidget* w, QPoint at) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
    };
    // Pressing the add-line arrow steps once at once (0 to 1) and leaves a repeating single-step
    // action running.
    press(bar, test::ScrollPart(bar, QStyle::SC_ScrollBarAddLine).center());
    ASSERT_EQ(bar->value(), 1);
    ASSERT_EQ(bar->repeatAction(), QAbstractSlider::SliderSingleStepAdd);
    press(dragged, test::ScrollPart(dragged, QStyle::SC_ScrollBarSlider).center());
    ASSERT_TRUE(dragged->isSliderDown());
    press(button, QPoint(20, 12));
    ASSERT_TRUE(button->isDown());
    // Any click counted while setting up is discarded, so a later count can come only from the box
    // letting the button go.
    clicks = 0;

    bool repeatingBehindTheBox = true;
    // This runs while the box is open: every hold must already be released by then, or the flag
    // stays true.
    QTimer::singleShot(0, [&] {
        repeatingBehindTheBox = bar->repeatAction() != QAbstractSlider::SliderNoAction || dragged->isSliderDown() ||
                                button->isDown();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(QtMessageBoxes().show(MsgOkExclamation, "Transmit error", "Error"), AnswerOk);
    EXPECT_FALSE(repeatingBehindTheBox);
    // The value is still 1, so the arrow took no further step behind the box.
    EXPECT_EQ(bar->value(), 1) << "no step more";
    EXPECT_EQ(clicks, 0) << "letting go is no click";
    EXPECT_EQ(window.releases, 0) << "no release passed on to the window";
}

TEST(QtMessageBoxes, EnterPressesTheDefaultButtonAndTheOverwriteQuestionAnswersNo)
{
    auto enterOnTheBox = [] {
        // Return is sent straight to the box as a press and then a release, once its modal loop is
        // running.
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr);
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(box, &key);
            }
        });
    };
    struct Case {
        int style;
        int answer;
    };
    // Without MsgDefaultButton2 the first button (Ok or Yes) is the default; with it, No becomes
    // the default.
    const Case cases[] = {
        {MsgOkExclamation, AnswerOk},
        {MsgYesNoExclamation, AnswerYes},
        {MsgYesNoCancelExclamation, AnswerYes},
        {MsgYesNoExclamation | MsgDefaultButton2, AnswerNo},
        {MsgYesNoCancelExclamation | MsgDefaultButton2, AnswerNo},
    };
    for (const Case& c : cases) {
        enterOnTheBox();
        EXPECT_EQ(QtMessageBoxes().show(c.style, "Title", "Text"), c.answer) << c.style;
    }
    // Replacing a file is never Enter's answer.
    setMessageBoxes(nullptr);
    enterOnTheBox();
    // The overwrite question must answer no to Enter, so ConfirmReplace returns false.
    EXPECT_FALSE(ConfirmReplace("Save file as", "/tmp/song.arr"));
}
