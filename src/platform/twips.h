#pragma once
// Window geometry is kept in twips (1440 per inch), as the layout tables and the settings
// file store it; Qt places windows in pixels. 15 twips make a pixel at 96 dots per inch.

#include <QRect>
#include <cstdint>

namespace v40 {

constexpr int TwipsPerInch = 1440;

// Geometry is stored as signed 16-bit words: a value outside is cut to the nearest end.
constexpr int16_t ClampToInt16(int v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Dots per inch of the primary screen (96 when there is no screen).
double screenDpiX();
double screenDpiY();

int twipsToPixels(int twips, double dpi);
int pixelsToTwips(int pixels, double dpi);

inline int twipsToPixelsX(int twips) { return twipsToPixels(twips, screenDpiX()); }
inline int twipsToPixelsY(int twips) { return twipsToPixels(twips, screenDpiY()); }
inline int pixelsToTwipsX(int pixels) { return pixelsToTwips(pixels, screenDpiX()); }
inline int pixelsToTwipsY(int pixels) { return pixelsToTwips(pixels, screenDpiY()); }

// A rectangle given in twips (as the window designs give their controls), in pixels.
QRect TwipsRect(int left, int top, int width, int height);

} // namespace v40
