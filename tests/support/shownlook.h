#pragma once
// A widget's look as the window paints it: its colours counted on a rendering of it.
#include <QColor>

class QWidget;

namespace v40::test {

// The colour of most of the widget's pixels: its background.
QColor MostPixels(QWidget* w);
// True when some of the widget's pixels show `colour` painted over black, whole or blended
// as the edges of a text's strokes are: a shade of it at least half as bright.
bool ShowsOverBlack(QWidget* w, QColor colour);
// Expects the value fields' display look on `field`: black background, green (00FF00h) text.
// A failure names the field.
void ExpectGreenOnBlack(QWidget* field);

} // namespace v40::test
