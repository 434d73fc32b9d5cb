#pragma once
// The program's widget style: the toolkit's own style, whose tall frames are drawn in bands,
// and whose group box frames and tab control panes are drawn once and kept.
//
// Bands. The toolkit's raster painter splits every fill of 96 rows or more (the edges of a
// tab control's pane, a frame or group box, a window's border) into pieces, hands them to its
// thread pool and waits for them; a frame's outline counts twice, for its left and right
// edges, so a frame of 48 rows is split already. For a frame's thin edges that hand-off
// costs far more than the fill: on a virtual machine it took a fifth of an editor's open,
// most of it waiting for other threads to wake. AppStyle draws each primitive element
// taller than a band once per band of rows, clipped to the band, so each fill stays small
// and is done on the painting thread. The pixels are the same: a clip only selects which of
// them are written. Complex controls are drawn whole: the toolkit's scroll bar draws
// differently under a clip.
//
// Kept pictures. Under the fusion style a group box's frame is a picture stretched over the
// whole box (its inside is shaded a little) and a tab control's pane is filled whole: the
// editors' seven group boxes and pane took a tenth of an open, drawn again in every window
// opened. AppStyle draws such an element once on a transparent picture, keeps the picture in
// the toolkit's pixmap cache under everything the style reads to draw it (size, state,
// metrics, colours, the box's title line) and copies it, a band at a time, wherever an
// element alike is drawn; under a clip that cuts each row into several pieces the bands are
// lower, so that the copy's fills stay below what the painter splits. Drawn on transparent
// and laid over the window, each pixel comes out as drawn in place; a painter that scales, is
// not at whole pixels, has an opacity or another composition, or a screen of another pixel
// ratio, gets the element drawn in bands instead.
//
// Kept text layouts. The toolkit lays a caption, label or button text out again each time it
// draws it, most of the cost of drawing it. AppStyle keeps the layouts of single lines of
// plain left-to-right text by text and font, and places and draws them as the toolkit does;
// any other text (wrapped, with a mnemonic mark or tabs, right to left, decorated) is drawn by
// the toolkit's own style.
#include <QProxyStyle>

#include <memory>

namespace v40 {

class AppStyle : public QProxyStyle {
public:
    // Rows drawn at once: with two pieces a row, still below what the painter splits.
    static constexpr int BandRows = 32;

    // Over a new instance of the style `key` names.
    explicit AppStyle(const QString& key);
    ~AppStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // The pixmap cache's key of the element's kept picture: empty for an element not kept.
    static QString KeptPictureKey(PrimitiveElement element, const QStyleOption& option, const QPainter& painter,
                                  const QWidget* widget);

private:
    // Whether the toolkit's style under this one is fusion: what is kept is keyed by what the
    // fusion style reads to draw it, and another style may read more.
    bool overFusion() const;
    void drawInBands(PrimitiveElement element, const QStyleOption& option, QPainter* painter,
                     const QWidget* widget) const;
    // Copies the kept picture of the element, drawing and keeping it first if there is none;
    // false, drawing nothing, where the element is not one kept or the painter cannot take it.
    bool drawKeptPicture(PrimitiveElement element, const QStyleOption& option, QPainter* painter,
                         const QWidget* widget) const;
    bool drawKeptText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, const QString& text,
                      QPalette::ColorRole textRole) const;

    // The kept text layouts, which go with the style: they hold fonts, which must not outlive
    // the application.
    struct KeptTexts;
    std::unique_ptr<KeptTexts> keptTexts_;
};

// Makes an AppStyle over the application's current style the application's style.
void InstallAppStyle();

} // namespace v40
