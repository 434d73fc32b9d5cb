#pragma once
// Window geometry is kept in twips (1440 per inch), as the layout tables and the settings
// file store it; Qt places windows in pixels. 15 twips make a pixel at 96 dots per inch.

namespace v40 {

constexpr int TwipsPerInch = 1440;

// Dots per inch of the primary screen (96 when there is no screen).
double screenDpiX();
double screenDpiY();

int twipsToPixels(int twips, double dpi);
int pixelsToTwips(int pixels, double dpi);

inline int twipsToPixelsX(int twips) { return twipsToPixels(twips, screenDpiX()); }
inline int twipsToPixelsY(int twips) { return twipsToPixels(twips, screenDpiY()); }
inline int pixelsToTwipsX(int pixels) { return pixelsToTwips(pixels, screenDpiX()); }
inline int pixelsToTwipsY(int pixels) { return pixelsToTwips(pixels, screenDpiY()); }

} // namespace v40
