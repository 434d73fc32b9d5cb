/*
 * Checks twips-to-pixel conversion both ways, with 1440 twips making one inch at the given dpi.
 */
#include "platform/twips.h"

#include <gtest/gtest.h>

TEST(Twips, FifteenTwipsPerPixelAt96Dpi)
{
    EXPECT_EQ(v40::twipsToPixels(1440, 96), 96);
    EXPECT_EQ(v40::twipsToPixels(300, 96), 20);
    EXPECT_EQ(v40::pixelsToTwips(20, 96), 300);
    // -16000 × 96 / 1440 is -1066.67, which rounds to -1067.
    EXPECT_EQ(v40::twipsToPixels(-16000, 96), -1067);
    EXPECT_EQ(v40::twipsToPixels(1440, 120), 120);
    EXPECT_EQ(v40::pixelsToTwips(v40::twipsToPixels(4500, 96), 96), 4500);
}
