// The frames that draw their own captions: the same pixels as the frame holding a label for
// each caption, whole or in part, enabled or not.
#include "mainwin/windesign.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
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
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        QWidget page;
        page.setFont(ArialOf(8.25));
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
