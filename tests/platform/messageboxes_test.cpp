// The Qt message boxes: wide enough for their whole title.
#include "platform/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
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
