// The frames that draw their own captions: the same pixels as the frame holding a label for
// each caption, whole or in part, enabled or not.
#include "mainwin/windesign.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace v40;

namespace {

struct Placed {
    const char* text;
    QPoint topLeft;
};

const Placed Captions[] = {{"Keyboard Assign", {6, 16}}, {"VOL", {8, 54}}, {"W-Around", {70, 54}},
                           {"Split Point", {6, 88}}};

} // namespace

TEST(CaptionFrame, ShowsItsCaptionsAsLabelsInTheirPlaceWould)
{
    // A text measured in one font is measured again in another.
    for (const auto& [points, enabled] : {std::pair{8.25, true}, std::pair{8.25, false}, std::pair{12.0, true}}) {
        SCOPED_TRACE(testing::Message() << points << (enabled ? " enabled" : " disabled"));
        QWidget page;
        page.setFont(ArialOf(points));
        page.resize(320, 120);
        auto* withLabels = new QGroupBox(QStringLiteral("General"), &page);
        withLabels->setGeometry(0, 0, 160, 120);
        auto* drawing = new CaptionFrame(QStringLiteral("General"), &page);
        drawing->setGeometry(160, 0, 160, 120);
        for (const Placed& c : Captions) {
            auto* label = new QLabel(QLatin1String(c.text), withLabels);
            label->setGeometry(QRect(c.topLeft, label->sizeHint()));
            drawing->AddCaption(QLatin1String(c.text), c.topLeft);
        }
        page.setEnabled(enabled);

        const QImage expected = withLabels->grab().toImage();
        EXPECT_EQ(drawing->grab().toImage(), expected);
        // A repaint of part of the frame, cutting through captions, draws that part alike.
        const QRect part(0, 10, 30, 90);
        EXPECT_EQ(drawing->grab(part).toImage(), withLabels->grab(part).toImage());

        // The captions are there at all: the bare frame looks otherwise.
        QGroupBox bare(QStringLiteral("General"), &page);
        bare.setGeometry(withLabels->geometry());
        EXPECT_NE(bare.grab().toImage(), expected);
    }
}

// A frame whose font changes between its captions measures the later ones in the new font,
// as labels added then would be, even where those texts were measured in the old font before.
TEST(CaptionFrame, MeasuresEachCaptionInTheFontItHasWhenAdded)
{
    QWidget page;
    page.setFont(ArialOf(8.25));
    page.resize(320, 120);
    CaptionFrame earlier(QStringLiteral("General"), &page);
    for (const Placed& c : Captions)
        earlier.AddCaption(QLatin1String(c.text), c.topLeft);

    auto* withLabels = new QGroupBox(QStringLiteral("General"), &page);
    withLabels->setGeometry(0, 0, 160, 120);
    auto* drawing = new CaptionFrame(QStringLiteral("General"), &page);
    drawing->setGeometry(160, 0, 160, 120);
    int added = 0;
    for (const Placed& c : Captions) {
        if (added++ == 2) {
            withLabels->setFont(ArialOf(12));
            drawing->setFont(ArialOf(12));
        }
        auto* label = new QLabel(QLatin1String(c.text), withLabels);
        label->setGeometry(QRect(c.topLeft, label->sizeHint()));
        drawing->AddCaption(QLatin1String(c.text), c.topLeft);
    }
    EXPECT_EQ(drawing->grab().toImage(), withLabels->grab().toImage());
}

// The flat coloured buttons look as a push button under the style sheet of a face colour, a
// one-pixel grey border and black text does, in every state it takes, in the window.
TEST(FlatButton, LooksAsTheButtonOfItsStyleSheet)
{
    // Each as the window shows it: a button grabbed alone is drawn on a picture of its own,
    // whose kind depends on whether the button fills its background.
    const auto look = [](QPushButton* button) { return button->window()->grab(button->geometry()).toImage(); };
    QWidget window;
    window.setFont(ArialOf(8.25));
    window.resize(120, 40);
    auto* sheet = new QPushButton(QStringLiteral("M"), &window);
    auto* flat = new FlatButton(QStringLiteral("M"), &window);
    sheet->setGeometry(10, 10, 19, 21);
    flat->setGeometry(50, 10, 19, 21);
    // A button under a style sheet of its own takes the application's font, not its parent's:
    // the design gives its buttons their font.
    sheet->setFont(ArialOf(8.25));
    flat->setFont(ArialOf(8.25));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const char* face : {"#C0C0C0", "#FF0000", "#00FF00"}) {
        sheet->setStyleSheet(QStringLiteral("background-color: %1; color: #000000; border: 1px solid #808080;")
                                 .arg(QLatin1String(face)));
        flat->SetFace(QColor(QLatin1String(face)));
        const auto same = [&](const char* state) {
            EXPECT_EQ(look(flat), look(sheet)) << face << ", " << state;
        };
        same("up");
        sheet->setDown(true);
        flat->setDown(true);
        same("pressed");
        sheet->setDown(false);
        flat->setDown(false);
        sheet->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(sheet->hasFocus());
        const QImage sheetFocused = look(sheet);
        flat->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(flat->hasFocus());
        EXPECT_EQ(look(flat), sheetFocused) << face << ", focused";
        sheet->setEnabled(false);
        flat->setEnabled(false);
        same("disabled");
        sheet->setEnabled(true);
        flat->setEnabled(true);
    }
    flat->setText(QStringLiteral("S"));
    sheet->setText(QStringLiteral("S"));
    EXPECT_EQ(look(flat), look(sheet)) << "another text";
}
