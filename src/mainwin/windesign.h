#pragma once
// Helpers that every child window uses to lay out its design and to reach the main window:
// the designs' fonts (measured in Arial), twips rectangles to pixels and back, bringing an
// open window to the front, finding the open window of a document family that shows a path,
// reading a main-menu item's enabled state, the vertical scroll bar of the editors'
// sliders whose largest value stands at the top, the labels of laid-out captions measured
// once, the frames that draw their own captions, the flat coloured buttons, and the classic
// look of disabled text.
#include "base/winstate.h"
#include "mainwin/childwindow.h"
#include "mainwin/openers.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QSize>
#include <QString>
#include <array>
#include <vector>

namespace v40 {

// The list font of the arrangement, style and program lists: Arial 10 points, regular.
QFont ListFont();
// Arial at a point size of a window design (9, 9.75, 8.25, ...).
QFont ArialOf(double points);
// A rectangle given in twips, in pixels of the screen.
QRect ToPixels(const QRect& twips);
// A size in pixels, in twips.
QSize ToTwips(QSize px);

// A vertical scroll bar with its maximum at the top and its up arrow raising the value (a
// Qt scroll bar has its minimum there). Value and SetValue speak in the slider's own values;
// valueChanged fires, as for any scroll bar, when the value changes.
class TopMaxScrollBar : public QScrollBar {
public:
    TopMaxScrollBar(int lo, int hi, QWidget* parent) : QScrollBar(Qt::Vertical, parent) { setRange(lo, hi); }
    int Value() const { return maximum() + minimum() - value(); }
    void SetValue(int v) { setValue(maximum() + minimum() - v); }
};

// A caption or scale mark in a layout. Its size hints, which lay its text out to measure it,
// are measured once in a run for each text under the same font, alignment, margins, style
// and screen resolution: a window's layout asks them on every open, and the editors repeat
// their captions and marks.
class MeasuredLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Measure() const;

    mutable bool measured_ = false;
    mutable QString measuredText_;
    mutable QSize size_;
    mutable QSize minimum_;
};

// A frame of a window design that draws its fixed captions itself, exactly as a label of the
// same text, place, font and colours draws its text, rather than holding a label for each: an
// editor's frames carry dozens of captions, and each label is a widget to build, show and
// paint. A caption the code changes or reaches stays a label of its own.
class CaptionFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    // A one-line caption whose top left corner stands at `topLeft` (pixels in the frame), as
    // large as a label of that text in this frame would be.
    void AddCaption(const QString& text, QPoint topLeft);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Caption {
        QString text;
        QRect rect;
    };
    std::vector<Caption> captions_;
    // The font the captions were last measured in, and its description.
    QFont keyedFont_;
    QString fontKey_;
};

// A flat push button of one colour, as the design's coloured buttons are: its face in the
// colour, a one-pixel grey (808080h) border and black text centred, alike in every state
// (pressed, focused, disabled). It draws itself rather than taking a style sheet, which
// would give each such button a style of its own to build, polish and ask.
class FlatButton : public QPushButton {
public:
    FlatButton(const QString& text, QWidget* parent);
    void SetFace(const QColor& face);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor face_ = Qt::lightGray;
};

// Draws the text of `w` (a label or a check box), while it is disabled, as classic disabled
// text: grey with a white edge below and to the right, which reads on a grey window too.
void ClassicDisabledText(QWidget* w);

// Shows a window that is open (restoring it when minimised) and activates it.
void BringToFront(ChildWindow* window);

// The enabled state of the main menu item named `name`; false without a main window.
bool MenuItemEnabled(const char* name);

// The number 1..8 of the open window of a family whose document row shows `path` (a
// minimised window counts as open), or 0.
template <typename Row, std::size_t N, std::size_t M>
int OpenWindowOf(const std::array<Row, N>& rows, const std::array<QPointer<ChildWindow>, M>& windows,
                 const QString& path)
{
    for (int n = 1; n <= DocSlotCount; ++n)
        if (DocRowOpen(rows[n].State) && DocRowPathText(rows[n].Path) == path && ChildOpen(windows[n]))
            return n;
    return 0;
}

} // namespace v40
