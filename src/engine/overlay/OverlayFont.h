/** @file
 * The text overlay's font and its drawing: 256 glyphs of 8 x 16 pixels for the characters of code page 1250, made
 * into two alpha textures at start-up and drawn cell by cell over the picture while "Display.Show" is on. The glyph
 * table is generated at build time from a console font (resources/fonts/README). Main thread only.
 */
#pragma once

#include "platform/Types.h"

class CTexture;

/** Glyph of each character code: 16 rows from the top, the leftmost pixel in the highest bit. */
extern const u8 OverlayFontGlyphs[256][16];

/** Console variable "Display.Show": 1 draws the overlay. */
extern i32 DisplayShow;
/** The two font textures (characters 0..127 and 128..255), null before CreateOverlayFont. */
extern CTexture* OverlayFontTextures[2];

/**
 * Empties the overlay, sets "Display.Show" and the cursor to 0 and builds the two font textures (each 128 x 128
 * texels of 16 x 8 cells; a texel is 0xFFFFFFFF where the glyph is set, else 0), replacing any built before.
 * Answers 1.
 */
i32 CreateOverlayFont();
/** Releases the two font textures. */
void ReleaseOverlayFont();
/** Draws every non-empty cell of the overlay as a textured quad (640 x 480 pixels from the top left) while
 * "Display.Show" is on and the font exists. */
void DrawTextOverlay();
