/** @file
 * Changing the texels of a texture image in main memory: the write count of the texture is raised around the
 * change, and the outermost writer drops the card copy so that the next selection uploads the new texels. Nested
 * writers therefore cause one unload. Main thread only, inside the frame or during start-up.
 */
#pragma once

#include "platform/Types.h"

class CTexture;
class CTextureImage;

/** Raises the write count of @p texture before its texels change. */
void BeginTexelWrite(CTexture* texture);
/** Lowers the write count; back at 0, drops the card copy of @p image (an image of @p texture). */
void EndTexelWrite(CTexture* texture, CTextureImage* image);

/**
 * A new unnamed texture of one @p side x @p side image whose texel at (row, column) is @p texel (row, column),
 * written under the protocol above; one reference for the caller.
 */
[[nodiscard]] CTexture* CreatePatternTexture(u32 side, u32 (*texel)(u32 row, u32 column));
