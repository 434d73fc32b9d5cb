// The Qt message boxes: wide enough for their whole title, their captions, the button Enter
// presses.
#include "platform/filedialogs.h"
#include "platform/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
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
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            bold = box->font();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(QtMessageBoxes().show(MsgOkExclamation, c.title, c.text), AnswerOk);
        bold.setBold(true);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(c.title) + 100) << c.title.toStdString();
    }
}

TEST(QtMessageBoxes, TheButtonsShowTheCaptionsSetAndAnswerAsBefore)
{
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
        setMsgButtonTexts(c.texts);
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
                shown << (box->button(which) ? box->button(which)->text() : QString());
            box->button(c.press)->click();
        });
        EXPECT_EQ(QtMessageBoxes().show(c.style, "Title", "Text"), c.answer);
        EXPECT_EQ(shown, c.captions);
    }
    setMsgButtonTexts({});
}

TEST(QtMessageBoxes, EnterPressesTheDefaultButtonAndTheOverwriteQuestionAnswersNo)
{
    auto enterOnTheBox = [] {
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
    EXPECT_FALSE(ConfirmReplace("Save file as", "/tmp/song.arr"));
}
