#pragma once
// The program's widget style: the toolkit's own style, whose tall frames are drawn in bands.
//
// The toolkit's raster painter splits every fill of 96 rows or more (the edges of a tab
// control's pane, a frame or group box, a window's border) into pieces, hands them to its
// thread pool and waits for them; a frame's outline counts twice, for its left and right
// edges, so a frame of 48 rows is split already. For a frame's thin edges that hand-off
// costs far more than the fill: on a virtual machine it took a fifth of an editor's open,
// most of it waiting for other threads to wake. AppStyle draws each primitive element
// taller than a band once per band of rows, clipped to the band, so each fill stays small
// and is done on the painting thread. The pixels are the same: a clip only selects which of
// them are written. Complex controls are drawn whole: the toolkit's scroll bar draws
// differently under a clip.
#include <QProxyStyle>

namespace v40 {

class AppStyle : public QProxyStyle {
public:
    // Rows drawn at once: with two pieces a row, still below what the painter splits.
    static constexpr int BandRows = 32;

    // Over a new instance of the style `key` names.
    explicit AppStyle(const QString& key);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Makes an AppStyle over the application's current style the application's style.
void InstallAppStyle();

} // namespace v40
